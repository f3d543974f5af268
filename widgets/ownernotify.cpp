/*
 * Works out a control's id and owner, and sends or posts messages to that owner.
 */
#include "widgets/ownernotify.h"

#include "platform/qt/qtmessagetarget.h"

#include <QWidget>

int ControlId(const QWidget *control)
{
    if (!control)
        return 0;
    const QString name = control->objectName();
    if (!name.startsWith(QLatin1String("id")))
        return 0;
    bool ok = false;
    // "id12" gives 12; "idx" fails the conversion and gives 0.
    const int id = name.mid(2).toInt(&ok);
    return ok ? id : 0;
}

MessageTarget *OwnerTarget(const QWidget *control)
{
    // The search starts at the parent, so a control never finds itself.
    return control ? QtMessageTarget::Nearest(control->parent()) : nullptr;
}

LRESULT NotifyOwner(QWidget *control, NotifyHeader &header, std::int32_t code)
{
    header.hwndFrom = control;
    header.idFrom = ControlId(control);
    header.code = code;
    // lParam carries the address of the caller's record, which must stay alive until the call
    // returns.
    return SendToOwner(control, WM_NOTIFY, static_cast<WPARAM>(header.idFrom),
                       reinterpret_cast<LPARAM>(&header));
}

LRESULT SendToOwner(const QWidget *control, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return SendAppMessage(OwnerTarget(control), message, wParam, lParam);
}

bool PostToOwner(const QWidget *control, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return PostAppMessage(OwnerTarget(control), message, wParam, lParam);
}
