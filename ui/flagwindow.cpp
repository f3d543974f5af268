/*
 * A top-level window that shows one scaled bitmap above an OK button and keeps its place in the
 * settings, under the key handed to the constructor. The constructor builds the controls and then
 * places the window from four stored edges; the destructor writes the edges back. When the stored
 * edges leave no width or no height, the window is centred on the primary screen instead.
 */
#include "ui/flagwindow.h"

#include "engine/settingsstore.h"
#include "resources/images.h"
#include "widgets/dialogtemplate.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <cstdint>

namespace {

// The picture is a small image shown large enough to be seen from across the desk.
constexpr int kPictureSize = 128;

// The settings hold unsigned values, so the cast brings back a negative coordinate: 4294967096 is
// read as -200.
std::int32_t ReadPlace(const char *key, const char *name)
{
    return static_cast<std::int32_t>(ReadSettingDword(kSettingsRoot, key, name, 0));
}

void WritePlace(const char *key, const char *name, int value)
{
    WriteSettingDword(kSettingsRoot, key, name, static_cast<std::uint32_t>(value));
}

} // namespace

CFlagWindow::CFlagWindow(int dialogId, const QString &caption, int bitmapId, const char *placeKey)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_btnOK(new QPushButton(QStringLiteral("OK"), this)),
      m_placeKey(placeKey)
{
    setObjectName(ControlName(dialogId));
    setWindowTitle(caption);
    DialogTemplate dialog(this, 110, 112);
    auto *picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(LoadBitmapResource(bitmapId).scaled(
        kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    dialog.Add(picture, -1, 7, 7, 96, 78);
    dialog.Add(m_btnOK, kOkButtonId, 30, 91, 50, 14);
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
    OnInitDialog();
}

CFlagWindow::~CFlagWindow()
{
    const QRect place = geometry();
    // Bottom and Right are stored as edge plus size, since QRect::bottom() and right() lie one
    // pixel short of that. Left 100 with width 300 stores Right 400, and OnInitDialog gets 400 -
    // 100 = 300 back.
    WritePlace(m_placeKey, "Top", place.top());
    WritePlace(m_placeKey, "Left", place.left());
    WritePlace(m_placeKey, "Bottom", place.top() + place.height());
    WritePlace(m_placeKey, "Right", place.left() + place.width());
}

void CFlagWindow::OnInitDialog()
{
    const std::int32_t top = ReadPlace(m_placeKey, "Top");
    const std::int32_t left = ReadPlace(m_placeKey, "Left");
    const std::int32_t bottom = ReadPlace(m_placeKey, "Bottom");
    const std::int32_t right = ReadPlace(m_placeKey, "Right");
    if (right - left != 0 && bottom - top != 0) {
        setGeometry(left, top, right - left, bottom - top);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect centred = rect();
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }
    m_btnOK->setFocus();
}

void CFlagWindow::Activate()
{
    m_btnOK->setFocus();
}
