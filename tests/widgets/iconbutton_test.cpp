/*
 * Covers the icon button from its colour slots and result codes to what it paints and what a click
 * sets off. Painting is judged by grabbing the widget and looking at pixels, with the green of the
 * start icon telling a coloured image from a greyed one. Input tests send mouse events and watch
 * the hover state, the click signal, the focus, the posted messages or the hook that stands in for
 * opening a document. The application palette and that hook outlive a single button, so tests that
 * change them put the old value back.
 */
#include "widgets/iconbutton.h"

#include "platform/controlnotify.h"
#include "resources/resourceids.h"
#include "widgets/shellopen.h"
#include "tests/widgets/recordingpage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The fixed format makes every pixel opaque, so it can be compared directly with a qRgb value.
QImage Grab(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that are clearly green: the start flag's cloth.
int GreenPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The comparison adds 0 or 1. Grey pixels never count, since their equal channels
            // cannot be above 120 in green and below 80 in red.
            count += qGreen(p) > 120 && qRed(p) < 80 && qBlue(p) < 100;
        }
    return count;
}

} // namespace

TEST(IconButton, OffsetColorKeepsEveryChannelInRangeAndChecksItsArguments)
{
    CIconButton button;
    struct Case { COLORREF colour; int shade; int result; COLORREF expected; };
    // All three channels move by the same amount, cut down to what the tightest channel allows. In
    // the first case red 250 has room for only 5, so a shade of 30 gives 255, 105, 25; in the
    // third, red 10 limits -30 to -10. Shades beyond 255 either way are refused and leave the
    // colour as it was.
    const Case cases[] = {
        {MakeColorRef(250, 100, 20), 30, BTNST_OK, MakeColorRef(255, 105, 25)},
        {MakeColorRef(100, 100, 100), 30, BTNST_OK, MakeColorRef(130, 130, 130)},
        {MakeColorRef(10, 200, 200), -30, BTNST_OK, MakeColorRef(0, 190, 190)},
        {MakeColorRef(10, 200, 200), 0, BTNST_OK, MakeColorRef(10, 200, 200)},
        {MakeColorRef(10, 200, 200), 256, BTNST_BADPARAM, MakeColorRef(10, 200, 200)},
        {MakeColorRef(10, 200, 200), -256, BTNST_BADPARAM, MakeColorRef(10, 200, 200)},
        {MakeColorRef(0, 0, 0), 255, BTNST_OK, MakeColorRef(255, 255, 255)},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(button.SetColorSlot(BTNST_COLOR_BK_IN, c.colour), BTNST_OK);
        EXPECT_EQ(button.OffsetColor(BTNST_COLOR_BK_IN, c.shade), c.result) << c.shade;
        COLORREF now = 0;
        button.GetColorSlot(BTNST_COLOR_BK_IN, &now);
        EXPECT_EQ(now, c.expected) << std::hex << c.colour << " " << std::dec << c.shade;
    }
    // The slots run from 0 to 5, so 6 and -1 are the nearest indices outside them.
    EXPECT_EQ(button.OffsetColor(6, 30), BTNST_INVALIDINDEX);
    EXPECT_EQ(button.OffsetColor(-1, 30), BTNST_INVALIDINDEX);
}

TEST(IconButton, SettersReportTheirResultCodes)
{
    CIconButton button;
    COLORREF colour = 0;
    EXPECT_EQ(button.SetColorSlot(6, 0), BTNST_INVALIDINDEX);
    EXPECT_EQ(button.GetColorSlot(6, &colour), BTNST_INVALIDINDEX);
    EXPECT_EQ(button.SetImageAlignment(4), BTNST_INVALIDALIGN);
    EXPECT_EQ(button.SetImageAlignment(3), BTNST_OK);
    EXPECT_EQ(button.SetPushOffsetStyle(1), BTNST_OK);
    EXPECT_EQ(button.SetPushOffsetStyle(2), BTNST_INVALIDPRESSEDSTYLE);
    QPixmap parent(50, 50);
    EXPECT_EQ(button.CaptureParentBackground(&parent), BTNST_BADPARAM) << "not in parent mode";
    // The call itself switches the mode on, even with false as its argument: the pixmap refused
    // just before is accepted after it.
    button.UseParentBackground(false);
    EXPECT_EQ(button.CaptureParentBackground(nullptr), BTNST_BADPARAM);
    EXPECT_EQ(button.CaptureParentBackground(&parent), BTNST_OK);
    EXPECT_EQ(button.SetIcon(IDI_START, IDI_START), BTNST_OK);
    EXPECT_EQ(button.SetIcon(9999, 0), BTNST_INVALIDRESOURCE);
    EXPECT_EQ(button.SetIcon(IDI_START, 9999), BTNST_INVALIDRESOURCE);
    // An empty pixmap is accepted, unlike a resource number that does not exist.
    EXPECT_EQ(button.SetIcon(QPixmap()), BTNST_OK);
    EXPECT_EQ(button.SetBitmapImages(9999, 0), BTNST_INVALIDRESOURCE);
}

TEST(IconButton, ImageChoiceFollowsPressAndHover)
{
    CIconButton button;
    button.resize(60, 40);
    button.SetFlat(false);

    button.SetIcon(IDI_START, kNoSecondIcon);
    EXPECT_GT(GreenPixels(Grab(button)), 50) << "one icon for every state";
    button.setDown(true);
    EXPECT_GT(GreenPixels(Grab(button)), 50);
    button.setDown(false);

    // With the same icon given twice, the pressed image must have as many green pixels as the
    // resting one; a shift of the image would not change the count.
    button.SetIcon(IDI_START, IDI_START);
    const int atRest = GreenPixels(Grab(button));
    button.setDown(true);
    EXPECT_EQ(GreenPixels(Grab(button)), atRest) << "the same image at rest and pressed";
    button.setDown(false);

    // Here the grey copy is the resting image and the coloured icon is kept for the pressed state,
    // so the green count goes from none to many.
    button.SetIcon(IDI_START, kGreySecondIcon);
    EXPECT_EQ(GreenPixels(Grab(button)), 0) << "the grey copy at rest";
    button.setDown(true);
    EXPECT_GT(GreenPixels(Grab(button)), 50) << "the first icon while pressed";
    button.setDown(false);

    button.setEnabled(false);
    button.SetIcon(IDI_START, kNoSecondIcon);
    EXPECT_EQ(GreenPixels(Grab(button)), 0) << "a disabled button draws its icon greyed";
}

TEST(IconButton, GreyIconUsesLuminanceAndKeepsBlack)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 128));
    const QImage grey = CIconButton::MakeGreyIcon(QPixmap::fromImage(image)).toImage();
    // The weights give 59.8 + 58.7 + 5.7 = 124.2, and the cast drops the fraction, so the grey is
    // 124. Rounding differently in MakeGreyIcon would show up here for other colours.
    const int g = static_cast<int>(0.299 * 200 + 0.587 * 100 + 0.114 * 50);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(g, g, g, 255));
    EXPECT_EQ(qAlpha(grey.pixel(1, 0)), 128);
    EXPECT_EQ(grey.pixel(1, 0) & 0xFFFFFF, 0u);
}

TEST(IconButton, TransparentBitmapPixelsShowTheFace)
{
    CIconButton button;
    button.resize(40, 40);
    button.SetColorSlot(BTNST_COLOR_BK_OUT, MakeColorRef(0, 0, 255));
    QImage bitmap(10, 10, QImage::Format_RGB32);
    bitmap.fill(qRgb(255, 0, 255));
    bitmap.setPixel(5, 5, qRgb(255, 0, 0));
    // Magenta is named as the transparent colour. The 10 pixel bitmap is centred in 40 pixels, so
    // it starts at (40 - 10) / 2 = 15: its red pixel lands on (20, 20), and the magenta one beside
    // it lets the blue face through.
    ASSERT_EQ(button.SetBitmapImages(bitmap, MakeColorRef(255, 0, 255)), BTNST_OK);
    const QImage image = Grab(button);
    EXPECT_EQ(image.pixel(15 + 5, 15 + 5), qRgb(255, 0, 0)) << "centred without a caption";
    EXPECT_EQ(image.pixel(15 + 4, 15 + 4), qRgb(0, 0, 255));
}

TEST(IconButton, OnlyAFlatButtonHovers)
{
    CIconButton button;
    button.setFocusPolicy(Qt::NoFocus); // a focused button shows slot 4 at rest
    button.resize(60, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    button.SetFlat(false);
    QTest::mouseMove(&button, QPoint(10, 10));
    QTest::mouseMove(&button, QPoint(12, 10));
    EXPECT_FALSE(button.IsHovered());

    button.SetFlat(true);
    button.SetColorSlot(BTNST_COLOR_BK_IN, MakeColorRef(0, 200, 0));
    button.SetColorSlot(BTNST_COLOR_BK_OUT, MakeColorRef(200, 0, 0));
    // The button became flat under a resting pointer, so a further move is made before the hover
    // state is checked.
    QTest::mouseMove(&button, QPoint(14, 10));
    EXPECT_TRUE(button.IsHovered());
    EXPECT_EQ(Grab(button).pixel(30, 5), qRgb(0, 200, 0)) << "slot 0 while hovered";
    // The leave event is sent by hand, so the result does not depend on where the real pointer
    // goes.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(Grab(button).pixel(30, 5), qRgb(200, 0, 0)) << "slot 2 at rest";
}

TEST(IconButton, DoubleClickGivesTwoClicksAndCheckModeToggles)
{
    // The hook turns any attempt to open the link into a test failure. The one it replaces is kept
    // and put back further down, before the plain button is tested.
    OpenDocumentHook previous = SetOpenDocumentHook([](const QString &, const QString &) {
        ADD_FAILURE() << "a check-box button opens no link";
        return true;
    });
    CIconButton button("Flag");
    button.resize(60, 30);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // What the platform delivers for a double click: press, release, double click, release.
    const QPoint at(10, 10);
    QTest::mousePress(&button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, at);
    // The second press arrives as a double-click event and not as a press. The button has to treat
    // it as a press, or the release after it would give no second click.
    QMouseEvent second(QEvent::MouseButtonDblClick, at, button.mapToGlobal(at), Qt::LeftButton,
                       Qt::LeftButton, {});
    QApplication::sendEvent(&button, &second);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.count(), 2);

    // Style 0x2 turns on check-box mode. The link set next must then stay unopened while the
    // clicks toggle the check.
    button.SetButtonStyle(0x2);
    button.SetLink("https://example.org");
    EXPECT_TRUE(button.IsCheckBoxMode());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.IsChecked());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.IsChecked());
    // A value of 2 reads back as 1, so it counts as checked; the 0 returned here is not the new
    // state.
    EXPECT_EQ(button.SetCheck(2), 0);
    EXPECT_EQ(button.GetCheck(), 1);
    SetOpenDocumentHook(previous);

    CIconButton plain;
    plain.SetChecked(true);
    EXPECT_FALSE(plain.IsChecked()) << "check-box mode only";
    plain.SetButtonStyle(0x1);
    EXPECT_TRUE(plain.IsDefaultButton());
}

TEST(IconButton, DisablingMovesTheFocusOnlyWhenTheButtonHadIt)
{
    QWidget dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *editor = new QLineEdit;
    auto *button = new CIconButton("Start");
    auto *after = new QLineEdit;
    // Adding the widgets to the layout makes them children of the dialog in this order, which also
    // sets the order in which focus passes on: editor, button, after.
    layout->addWidget(editor);
    layout->addWidget(button);
    layout->addWidget(after);
    dialog.show();
    dialog.activateWindow();
    // A widget reports focus only while its window is active, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());
    button->setEnabled(false);
    EXPECT_TRUE(editor->hasFocus()) << "the operator keeps typing";

    button->setEnabled(true);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    // Now the button holds the focus itself, and disabling it has to pass the focus on to the next
    // editor.
    button->setEnabled(false);
    EXPECT_TRUE(after->hasFocus()) << "to the control after it";
}

TEST(IconButton, NewSystemColoursDiscardCustomColours)
{
    CIconButton button;
    button.SetColorSlot(BTNST_COLOR_BK_IN, MakeColorRef(1, 2, 3));
    button.OffsetColor(BTNST_COLOR_BK_OUT, 30);
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(10, 20, 30));
    QApplication::setPalette(changed);
    QCoreApplication::processEvents(); // the change reaches the widgets as posted events
    // Both slots are read while the changed palette is still in force. Restoring the palette sends
    // the button another change, which could overwrite the values under test.
    COLORREF in = 0, out = 0;
    button.GetColorSlot(BTNST_COLOR_BK_IN, &in);
    button.GetColorSlot(BTNST_COLOR_BK_OUT, &out);
    QApplication::setPalette(saved);
    QCoreApplication::processEvents();
    EXPECT_EQ(in, MakeColorRef(10, 20, 30));
    EXPECT_EQ(out, MakeColorRef(10, 20, 30));
}

TEST(IconButton, ClickOpensTheMenuAndPostsTheChosenCommand)
{
    RecordingPage owner;
    auto *button = new CIconButton("More", &owner);
    button->resize(60, 30);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    auto *menu = new QMenu;
    menu->addAction("Delete Row")->setData(32799);
    button->SetDropMenu(menu, owner.target);
    button->SetMenuNotify(owner.target, 0x8010, 7);
    // Chooses the first item as soon as the menu is open.
    QTimer chooser;
    // The menu runs its own event loop inside the click, so the choice has to come from a timer
    // started beforehand. It polls every 5 ms and does nothing until a popup menu is active.
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Stopped before the key is sent, so that events handled during the key press cannot
            // choose a second time.
            chooser.stop();
            popup->setActiveAction(popup->actions().first());
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    chooser.start(5);
    QTest::mouseClick(button, Qt::LeftButton);
    const auto &received = owner.Drain();
    // Two messages are expected in this order: first the notification with the menu and the value
    // 7 given to SetMenuNotify, then WM_COMMAND with the number stored as the action's data.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, 0x8010u);
    EXPECT_EQ(received[0].wParam, reinterpret_cast<WPARAM>(menu));
    EXPECT_EQ(received[0].lParam, 7);
    EXPECT_EQ(received[1], (ReceivedMessage{WM_COMMAND, 32799, 0}));
}

TEST(IconButton, ClickOpensTheLink)
{
    std::vector<QString> opened;
    OpenDocumentHook previous = SetOpenDocumentHook([&](const QString &target, const QString &verb) {
        opened.push_back(verb + " " + target);
        return true;
    });
    CIconButton button("Help");
    button.SetLink("https://example.org/help");
    QTest::mouseClick(&button, Qt::LeftButton);
    // The hook holds a reference to the local list, so it has to be removed before the test
    // returns.
    SetOpenDocumentHook(previous);
    EXPECT_EQ(opened, std::vector<QString>({"open https://example.org/help"}));
}
