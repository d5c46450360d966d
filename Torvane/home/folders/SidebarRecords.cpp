#include "Torvane/home/folders/SidebarRecords.h"

namespace torvane::home {

double SidebarMetrics::chatInset(double zoom) {
    return padding + 10 * zoom + spacing;
}

bool SidebarOpenThread::isOf(const SidebarChat& chat) const {
    return chat.id == id || (chat.chatID && chatID && *chat.chatID == *chatID);
}

} // namespace torvane::home
