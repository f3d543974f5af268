/*
 * Builds a small picture window with one OK button and remembers where it stood. The constructor
 * places the controls first, because OnInitDialog centres the window by its size and focuses the
 * button. The destructor stores the place again under the same key.
 */
#include "ui/timing/dialogs/flagwindow.h"

#include "resources/images.h"
#include "widgets/dialogtemplate.h"
#include "widgets/windowplace.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <optional>

namespace {

// The picture is a small image shown large enough to be seen from across the desk.
constexpr int kPictureSize = 128;

} // namespace

// Only the pointer to the key is kept and it is read again in the destructor, so the string must
// outlive the window, as a literal does.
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
    StoreWindowPlace(m_placeKey, geometry());
}

void CFlagWindow::OnInitDialog()
{
    if (const std::optional<QRect> place = StoredWindowPlace(m_placeKey)) {
        setGeometry(*place);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Without a stored place or a screen, the position is left to the window system.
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
