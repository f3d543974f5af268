/*
 * The body is empty: a call returns at once.
 */
#include "platform/beep.h"

void SystemBeep()
{
}
