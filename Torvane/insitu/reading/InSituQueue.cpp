#include "Torvane/insitu/reading/InSituQueue.h"

#include "platform/desktop/DesktopBackends.h"

#include <QCoreApplication>
#include <future>

namespace torvane::insitu {

namespace ax = platform::ax;

InSituQueue::InSituQueue(std::string label, Connect connect)
    : connect_(std::move(connect))
    , homeObject_(std::make_unique<QObject>())
    , home_(std::make_shared<runtime::MainThreadHandoff>(homeObject_.get()))
    , queue_(std::move(label)) {
    // Awaiting coroutines resume on the GUI thread, whichever thread made the queue.
    if (auto* app = QCoreApplication::instance()) {
        homeObject_->moveToThread(app->thread());
    }
}

InSituQueue::~InSituQueue() {
    home_->close();
    // The connection is closed on the thread that made it, after the work queued before.
    queue_.submitAndWait([this] { connection_.reset(); });
}

void InSituQueue::runAndWait(std::function<void(const ax::Accessibility*)> work) {
    queue_.submitAndWait([this, &work] { work(connection()); });
}

const ax::Accessibility* InSituQueue::connection() {
    if (!connected_) {
        connected_ = true;
        if (connect_) {
            connection_ = connect_();
        }
    }
    return connection_.get();
}

ax::Element InSituQueue::adopt(const ax::Element& element) {
    const auto* own = connection();
    return own ? platform::onConnection(element, *own) : element;
}

namespace {

// Made once, on the GUI thread that asks first, and kept for the life of the process: the
// holder stays reachable from its static pointer and is never destroyed.
const std::shared_ptr<InSituQueue>* processQueue(const char* label) {
    return new std::shared_ptr<InSituQueue>(
        std::make_shared<InSituQueue>(label, InSituQueue::desktopConnection()));
}

} // namespace

std::shared_ptr<InSituQueue> InSituQueue::text() {
    static const auto* const queue = processQueue("torvane.in-situ.text");
    return *queue;
}

std::shared_ptr<InSituQueue> InSituQueue::locator() {
    static const auto* const queue = processQueue("torvane.in-situ.locator");
    return *queue;
}

InSituQueue::Connect InSituQueue::desktopConnection() {
    return [] { return platform::connectAccessibility(); };
}

} // namespace torvane::insitu
