import QtQuick
import Torvane.Kit

// Under a message the host has not confirmed, once it failed or got no reply: why, and "Retry".
// Nothing at all while the message is on its way.
InlineError {
    id: root

    // "Not sent: " and the reason, or the unanswered text; empty while on its way.
    property string delivery

    objectName: "chat-delivery-status"
    visible: delivery !== ""
    text: delivery
    style: Theme.body
    canRetry: true
    fileID: "Torvane/ChatDeliveryStatus"
    line: 17
}
