/*
 * Tests a label with its own colours, gradient, font, flashing text and links. Most results are
 * read from a grabbed image, often as the set of colours that occur in it, so no exact glyph
 * shapes are needed. Clicks either send a notification to the parent page or go to the document
 * hook, depending on the link settings. The last two tests count paints, to show that setting a
 * value already shown costs no drawing while a new one is drawn before the setter returns.
 */
#include "widgets/styledlabel.h"

#include "platform/controlnotify.h"
#include "widgets/shellopen.h"
#include "tests/support/paintcounter.h"
#include "tests/widgets/recordingpage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

namespace {

QImage Grab(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Gives the distinct colours only. A single entry proves a plain surface, and any visible text
// adds at least one more.
QSet<QRgb> ColoursIn(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

// Records what would be opened instead of opening it.
struct OpenRecorder
{
    OpenRecorder()
    {
        // The hook captures this object, so the recorder must stay where it is for as long as the
        // hook is set; the destructor restores the earlier hook.
        previous = SetOpenDocumentHook([this](const QString &target, const QString &verb) {
            opened.push_back({target, verb});
            return true;
        });
    }
    ~OpenRecorder() { SetOpenDocumentHook(previous); }
    OpenDocumentHook previous;
    std::vector<std::pair<QString, QString>> opened;
};

} // namespace

TEST(StyledLabel, SolidBackgroundPaintsTheWholeLabel)
{
    CStyledLabel label;
    label.resize(120, 24);
    // A COLORREF keeps red in its lowest byte, so 0x00FFFF is red plus green: yellow, and not cyan
    // as a QRgb of that value would be.
    label.SetBkColor(0x00FFFF);
    EXPECT_EQ(ColoursIn(Grab(label)), QSet<QRgb>({qRgb(255, 255, 0)}));
}

TEST(StyledLabel, GradientBandsRunToTheRightEdge)
{
    struct Case { int width; int bands; };
    // There are at most 100 bands and never more than one for each pixel, so 60 pixels give 60
    // bands and a single pixel gives one.
    for (const Case c : {Case{250, 100}, Case{60, 60}, Case{1, 1}}) {
        CStyledLabel label;
        label.resize(c.width, 10);
        label.SetBackground(MakeColorRef(0, 0, 0), MakeColorRef(255, 100, 0), true);
        const QImage image = Grab(label);
        int bands = 1;
        for (int x = 1; x < c.width; ++x)
            bands += image.pixel(x, 5) != image.pixel(x - 1, 5);
        EXPECT_EQ(bands, c.bands) << c.width;
        // The last band: the start plus (bands - 1) steps of (end - start) * 256 / bands.
        const int divisor = c.bands < 2 ? 1 : c.bands;
        const int last = c.bands - 1;
        // The step is held in 256ths and cut to a whole number. At 100 bands red steps by 255 *
        // 256 / 100 = 652, so the last band has 99 * 652 / 256 = 252 and stops just short of 255.
        const QRgb expected = qRgb(last * (255 * 256 / divisor) / 256, last * (100 * 256 / divisor) / 256, 0);
        EXPECT_EQ(image.pixel(c.width - 1, 0), expected) << c.width;
        EXPECT_EQ(image.pixel(0, 9), qRgb(0, 0, 0));
    }
    CStyledLabel label;
    label.resize(250, 10);
    label.SetBackground(0, MakeColorRef(255, 100, 0), true);
    const QImage image = Grab(label);
    // 250 / 100 gives bands of 2 pixels. The last one starts at 99 * 2 = 198 and runs over the 52
    // pixels left.
    EXPECT_EQ(image.pixel(197, 0), image.pixel(196, 0)) << "bands 2 pixels wide";
    EXPECT_EQ(image.pixel(249, 0), image.pixel(198, 0)) << "the last band takes the remainder";
}

TEST(StyledLabel, ShowsItsWindowTextUntilGivenItsOwn)
{
    CStyledLabel label("Decoder");
    label.resize(100, 20);
    EXPECT_EQ(label.GetText(), QString());
    // The first paint copies the window text into the label's own text. From then on a new window
    // text no longer changes what GetText gives.
    Grab(label);
    EXPECT_EQ(label.GetText(), "Decoder");
    label.SetWindowText("Changed");
    Grab(label);
    EXPECT_EQ(label.GetText(), "Decoder");
    label.SetText("Connected");
    EXPECT_EQ(label.GetText(), "Connected");
    EXPECT_EQ(label.GetWindowText(), "Changed");
}

TEST(StyledLabel, FontSettersChainAndBuildTheFont)
{
    CStyledLabel label;
    // Each setter returns the label itself, so font and colour calls can be mixed in one chain.
    label.SetFontName("DejaVu Sans").SetFontSize(12).SetFontBold(true).SetTextColor(0);
    EXPECT_EQ(label.GetLabelFont().pointSize(), 12);
    EXPECT_EQ(label.GetLabelFont().weight(), 700);
    EXPECT_EQ(label.GetLabelFont().family(), "DejaVu Sans");
    label.SetFontBold(false).SetFontItalic(true).SetFontUnderline(true);
    EXPECT_EQ(label.GetLabelFont().weight(), 400);
    EXPECT_TRUE(label.GetLabelFont().italic());
    EXPECT_TRUE(label.GetLabelFont().underline());
}

TEST(StyledLabel, TextFlashHidesTheTextEveryOtherTick)
{
    CStyledLabel label;
    label.resize(80, 24);
    label.SetBkColor(MakeColorRef(255, 0, 0)).SetTextColor(MakeColorRef(0, 0, 0)).SetText("WWW");
    const QSet<QRgb> redOnly{qRgb(255, 0, 0)};
    ASSERT_NE(ColoursIn(Grab(label)), redOnly);

    label.SetTextFlash(true);
    EXPECT_TRUE(label.IsFlashTimerRunning());
    // Phase 0 is the hidden one, so the text disappears as soon as flashing is switched on, before
    // the first tick.
    EXPECT_EQ(label.GetFlashPhase(), 0);
    EXPECT_EQ(ColoursIn(Grab(label)), redOnly);
    // The tick is called directly, which keeps these checks independent of the clock.
    label.OnTimer();
    EXPECT_EQ(label.GetFlashPhase(), 1);
    EXPECT_NE(ColoursIn(Grab(label)), redOnly);
    label.OnTimer();
    EXPECT_EQ(ColoursIn(Grab(label)), redOnly);

    // The real timer ticks twice a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label.GetFlashPhase() == 1; }, 2000));

    // Switching off must bring the text back, whatever phase the flashing was in.
    label.SetTextFlash(false);
    EXPECT_FALSE(label.IsFlashTimerRunning());
    EXPECT_NE(ColoursIn(Grab(label)), redOnly);
}

TEST(StyledLabel, ClickNotifiesTheOwnerOrOpensTheLink)
{
    OpenRecorder recorder;
    RecordingPage page;
    auto *label = new CStyledLabel("results@example.org", &page);
    // The number in the object name is the control number that the notification carries: id1047
    // gives 1047.
    label->setObjectName("id1047");
    label->resize(100, 20);
    std::vector<NotifyHeader> headers;
    page.onMessage = [&](std::uint32_t m, WPARAM, LPARAM l) {
        if (m == WM_NOTIFY)
            headers.push_back(*reinterpret_cast<const NotifyHeader *>(l));
    };

    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(headers.empty()) << "no notify style, no clicks";

    // The first argument switches the link on, the second asks for a notification in place of
    // opening it. With both set, the recorder must stay empty.
    label->SetUrlLink(true, true);
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(headers.size(), 1u) << "sent, so handled within the click";
    EXPECT_EQ(headers[0].hwndFrom, label);
    EXPECT_EQ(headers[0].idFrom, 1047);
    EXPECT_EQ(headers[0].code, LABEL_CLICKED);
    EXPECT_EQ(page.received[0].wParam, 1047u);
    EXPECT_TRUE(recorder.opened.empty());

    // Without an explicit target the label's own text is the address, and the mail link puts
    // mailto: in front of it.
    label->SetMailLink(true, false);
    QTest::mouseClick(label, Qt::LeftButton);
    label->SetUrlLink(true, false);
    // From here the target is opened instead of the label's text, and no mailto: is added.
    label->SetLinkTarget("https://example.org/results");
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(recorder.opened.size(), 2u);
    EXPECT_EQ(recorder.opened[0].first, "mailto:results@example.org");
    EXPECT_EQ(recorder.opened[1], std::make_pair(QString("https://example.org/results"), QString("open")));
    EXPECT_EQ(headers.size(), 1u);

    label->SetUrlLink(false, false);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(recorder.opened.size(), 2u);
}

TEST(StyledLabel, TransparentLabelLeavesTheBackgroundAlone)
{
    QWidget parent;
    parent.resize(60, 20);
    // The parent has to paint its own blue, since that is the only colour allowed to show. The
    // yellow set on the label must have no effect once it is transparent.
    parent.setAutoFillBackground(true);
    QPalette colours = parent.palette();
    colours.setColor(QPalette::Window, QColor(0, 0, 200));
    parent.setPalette(colours);
    auto *label = new CStyledLabel(&parent);
    label->setGeometry(0, 0, 60, 20);
    label->SetBkColor(0x00FFFF).SetTransparentBack(true);
    EXPECT_EQ(ColoursIn(Grab(parent)), QSet<QRgb>({qRgb(0, 0, 200)}));
}

// The clocks are given their texts every second: a text the label shows already costs no
// drawing, a new one is drawn at once.
TEST(StyledLabel, TheTextItShowsAlreadyIsNotDrawnAgain)
{
    CStyledLabel label;
    label.resize(100, 20);
    label.SetText("00:00:01");
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    // Created only after the window is exposed, so the paints of first showing it are not counted.
    const PaintCounter counter(label);
    for (int second = 0; second < 3; ++second)
        label.SetText("00:00:01");
    EXPECT_EQ(counter.Paints(), 0);
    label.SetText("00:00:02");
    // No events are processed in between, so the paint must already have happened inside SetText.
    EXPECT_EQ(counter.Paints(), 1);
    EXPECT_EQ(label.GetText(), "00:00:02");
}

// The decoder's status colours come with every status report, most often the ones shown.
TEST(StyledLabel, TheColoursItShowsAlreadyAreNotDrawnAgain)
{
    CStyledLabel label;
    label.resize(100, 20);
    label.SetBackground(0x00FF00).SetTextColor(0x000000);
    label.SetWindowText("Demo Mode");
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    const PaintCounter counter(label);
    for (int second = 0; second < 3; ++second) {
        label.SetBackground(0x00FF00).SetTextColor(0x000000);
        label.SetWindowText("Demo Mode");
    }
    // Lets any repaint that was only scheduled take place, so that it would be counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints(), 0);
    label.SetBackground(0x00FFFF);
    EXPECT_EQ(counter.Paints(), 1);
    label.SetTextColor(0x0000FF);
    // The label has no text of its own set here, but a new text colour still costs exactly one
    // paint.
    EXPECT_EQ(counter.Paints(), 2);
    EXPECT_EQ(Grab(label).pixel(1, 1), qRgb(255, 255, 0));
}
