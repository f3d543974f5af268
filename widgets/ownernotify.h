#pragma once

#include "platform/controlnotify.h"

#include <cstdint>

class QWidget;
class MessageTarget;

// How the controls reach the window that owns them: the nearest ancestor widget that is a
// message target (a page or dialog, however deep its layouts put the control).

// The control id of a widget: dialog controls carry it as their object name "id<number>";
// 0 for a widget without one.
int ControlId(const QWidget *control);

MessageTarget *OwnerTarget(const QWidget *control);

// Sends WM_NOTIFY with the record (whose first member is the header) after filling the header
// with the control, its id and the code. 0 when the control has no owner.
LRESULT NotifyOwner(QWidget *control, NotifyHeader &header, std::int32_t code);

LRESULT SendToOwner(const QWidget *control, std::uint32_t message, WPARAM wParam, LPARAM lParam);
bool PostToOwner(const QWidget *control, std::uint32_t message, WPARAM wParam, LPARAM lParam);
