/*
 * Keeps the installed chat status as a bare pointer, initially null.
 */
#include "core/QVChatStatus.h"

namespace {
QVChatStatus* gInstalled = nullptr;
} // namespace

QVChatStatus* QVChatStatus::installed()
{
    return gInstalled;
}

void QVChatStatus::install(QVChatStatus* status)
{
    gInstalled = status;
}
