import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Messages
import Torvane.Chat
import ChatTest

// The thread views as a person and an assistive program use them, on the chat model fed by the
// stand-in host: the thread's rows, the empty thread, the reply that cannot be sent without a
// chat, the turn's progress and its steps, a reply revealed while written, the delivery status,
// the inline edit and the overlay's summary; and a thread with the Home's part: the item's
// revision and run among the messages, a draft that waits in its thread, the row actions' edit,
// and the highlight of an entry the Home asks for.
Item {
    id: screen
    width: 700
    height: 600

    property int replies: 0
    property int showMores: 0
    property int retries: 0
    property int cancels: 0
    property string lastRetry

    Component {
        id: threadView
        ChatView {
            anchors.fill: parent
            chats: Probe.chats()
            onReply: screen.replies += 1
        }
    }
    Component {
        id: homeThreadView
        ChatView {
            anchors.fill: parent
            chats: Probe.chats()
            home: Probe.home()
            onReply: screen.replies += 1
        }
    }
    Component {
        id: progressView
        ChatProgressView {
            width: 500
            chats: Probe.chats()
            onShowMore: screen.showMores += 1
        }
    }
    Component {
        id: textView
        ChatMessageText { width: 400 }
    }
    Component {
        id: deliveryView
        ChatDeliveryStatus {
            width: 400
            onRetry: screen.retries += 1
        }
    }
    Component {
        id: rowView
        ChatMessageView {
            width: 500
            chats: Probe.chats()
            onRetry: id => {
                screen.retries += 1
                screen.lastRetry = id
            }
        }
    }
    Component {
        id: editView
        ChatInlineEdit {
            width: 400
            onCancel: screen.cancels += 1
        }
    }
    Component {
        id: stepRow
        ChatStepRow { }
    }
    Component {
        id: stopButton
        HomeChatStopButton { x: 300; y: 300 }
    }
    // A row's state in its list: scrolling, and whether the row asked to be lifted.
    QtObject {
        id: rowCell
        property bool isScrolling: false
        property bool isRaised: false
        function willResize() {}
    }

    TestCase {
        name: "Thread"
        when: windowShown

        function init() {
            screen.replies = 0
            screen.showMores = 0
            screen.retries = 0
            screen.cancels = 0
        }

        function find(from, name) {
            return findChild(from, name)
        }
        // The visible items under `from` whose objectName is `name`.
        function visibleNamed(from, name) {
            const out = []
            const walk = item => {
                if (!item)
                    return
                if (item.objectName === name && item.visible)
                    out.push(item)
                const kids = item.children || []
                for (let i = 0; i < kids.length; ++i)
                    walk(kids[i])
            }
            walk(from)
            return out
        }

        function test_threadShowsItsRowsInOrder() {
            Probe.showChat("t1", [
                {id: "U1", role: "user", text: "Find the **report**"},
                {id: "A1", role: "assistant", text: "Here it is.", turn: "T1"},
            ], "idle")
            const view = createTemporaryObject(threadView, screen, {itemID: "i1", chatID: "t1"})
            tryCompare(view.thread, "count", 2)
            tryVerify(() => visibleNamed(view, "messageText").length === 2)
            const authors = visibleNamed(view, "chat-author").map(a => a.text)
            compare(authors, ["You", "Torvane"])
            const texts = visibleNamed(view, "messageText").map(t => t.text.trim())
            compare(texts, ["Find the report", "Here it is."])
            compare(view.thread.emptyText, "")
            const reply = find(view, "replyComposer")
            verify(reply.visible)
            compare(reply.placeholder, "Reply in chat…")
            verify(!find(view, "replyBlocked").visible)
        }

        // Keys typed into the reply box stay there while the agent's rows arrive; only the edit
        // the user opens takes the focus, and it makes the one field of its kind in the thread.
        function test_arrivingRowsLeaveTheFocusInTheReplyBox() {
            const messages = [{id: "U1", role: "user", text: "First"}]
            Probe.showChat("t9", messages, "idle")
            const view = createTemporaryObject(threadView, screen, {itemID: "t9", chatID: "t9"})
            tryCompare(view.thread, "count", 1)
            tryVerify(() => find(view, "replyComposer") !== null)
            const reply = find(view, "replyComposer")
            reply.focusEditor()
            keyClick("a")
            for (let i = 0; i < 3; ++i) {
                messages.push({id: "A" + i, role: "assistant", text: "Reply " + i, turn: "T" + i})
                Probe.showChat("t9", messages, "idle")
                tryCompare(view.thread, "count", messages.length)
                keyClick("b")
            }
            compare(reply.text, "abbb")
            verify(reply.editor.activeFocus)
            compare(visibleNamed(view, "inlineEdit").length, 0)

            view.thread.startEditing("U1", "First")
            tryCompare(visibleNamed(view, "inlineEdit"), "length", 1)
            const edit = find(visibleNamed(view, "inlineEdit")[0], "editComposer")
            tryVerify(() => edit.editor.activeFocus)
            keyClick(Qt.Key_End)
            keyClick("!")
            compare(edit.text, "First!")
            compare(reply.text, "abbb")
        }

        function test_threadWithoutChatKeepsTheReplyAndSaysWhy() {
            const view = createTemporaryObject(threadView, screen, {itemID: "lonely", chatID: ""})
            tryVerify(() => find(view, "emptyThread") && find(view, "emptyThread").visible)
            compare(find(view, "emptyThread").text, "Reply to keep the chat going.")
            // The agent's mark heads the empty thread: 28 points wide at every zoom, beside the
            // agent's name, and never announced.
            const avatar = find(view, "emptyAvatar")
            verify(avatar.visible)
            verify(!avatar.isUser)
            compare(avatar.width, 28)
            verify(avatar.Accessible.ignored)
            view.zoom = 2
            compare(avatar.width, 28)
            const author = find(view, "chat-author")
            verify(author.visible)
            compare(author.text, "Torvane")
            verify(author.mapToItem(view, 0, 0).x >= avatar.mapToItem(view, 0, 0).x + 28)
            const blocked = find(view, "replyBlocked")
            verify(blocked.visible)
            verify(blocked.text.indexOf("can’t be sent") >= 0)
            const reply = find(view, "replyComposer")
            reply.text = "Please keep this"
            verify(!reply.canSend)
            reply.send()
            compare(screen.replies, 0)
            compare(reply.text, "Please keep this")
        }

        // Opening a turn's steps at the foot of a long thread keeps the reader's place: the rows
        // above stay where they were, and the steps open below instead of pushing them up.
        function test_openingATurnsStepsKeepsTheReadersPlace() {
            const messages = []
            for (let i = 0; i < 20; ++i) {
                messages.push({id: "U" + i, role: "user", text: "Question " + i})
                messages.push({id: "A" + i, role: "assistant", text: "Answer " + i, turn: "T" + i})
            }
            Probe.showChat("t8", messages, "idle")
            const view = createTemporaryObject(threadView, screen, {itemID: "t8", chatID: "t8"})
            tryCompare(view.thread, "count", 40)
            tryVerify(() => rowNamed(view, "A19") !== null && rowNamed(view, "U19") !== null)
            const last = rowNamed(view, "A19")
            const toggle = findChild(last, "stepsToggle")
            tryVerify(() => toggle.visible)
            // The list has laid out what it shows: no layout pass since the last look.
            const list = view.list
            const settle = holds => {
                let seen = -1
                tryVerify(() => {
                    const settled = seen === list.layoutPasses
                    seen = list.layoutPasses
                    return settled && holds()
                })
            }
            // The thread shows its end, and the row above the last one.
            settle(() => Math.abs(list.contentHeight - list.contentY - list.height) < 1)
            const above = rowNamed(view, "U19")
            const top = () => above.mapToItem(view, 0, 0).y
            verify(top() > 0 && top() < view.height)
            const before = top()
            const lastHeight = last.height
            const contentHeight = list.contentHeight
            mouseClick(toggle)
            // The note shows and the list has taken the row's new height.
            settle(() => findChild(last, "stepsNote").visible
                   && findChild(last, "stepsNote").text !== "Loading steps…"
                   && last.height > lastHeight
                   && list.contentHeight >= contentHeight + last.height - lastHeight)
            compare(top(), before)
            verify(list.contentHeight - list.contentY - list.height > 1, "the steps opened below")
        }

        function test_runningTurnShowsTheNowLineAndStops() {
            Probe.showChat("t2", [{id: "U1", role: "user", text: "Go"}], "thinking", [
                {id: "s1", kind: "action", text: "Opening the editor"},
                {id: "c1", kind: "commentary", text: "Reading the file"},
            ])
            const view = createTemporaryObject(progressView, screen, {chatID: "t2"})
            tryCompare(find(view, "nowTitle"), "text", "Opening the editor")
            verify(find(view, "nowLine").visible)
            verify(!find(view, "stepsLine").visible)
            const stop = find(view, "stopTurn")
            verify(stop.visible)
            compare(stop.Accessible.name, "Stop")
            compare(stop.Accessible.role, Accessible.Button)
            verify(stop.enabled)
            // An expansion request opens the steps line under the now line.
            view.expansionRequest = "open-1"
            tryVerify(() => find(view, "stepsLine").visible)
            compare(find(view, "stepsToggle").Accessible.name, "Hide steps")
            compare(find(view, "stepsText").text, "1 step")
            const stopsBefore = Probe.stops()
            mouseClick(stop)
            tryVerify(() => Probe.stops() > stopsBefore)
        }

        function test_finishedTurnOpensIntoItsSteps() {
            const view = createTemporaryObject(progressView, screen,
                                               {chatID: "t3", messageID: "m1", isStopped: true})
            const toggle = find(view, "stepsToggle")
            compare(find(view, "stepsText").text, "Stopped · Steps")
            compare(toggle.Accessible.name, "Stopped. Show steps")
            mouseClick(toggle)
            compare(toggle.Accessible.name, "Hide steps")
            // The stand-in host holds no activity for the turn.
            tryCompare(find(view, "stepsNote"), "text", "Activity isn’t available on this device.")
            verify(find(view, "stepsNote").visible)
            mouseClick(toggle)
            verify(!find(view, "stepsNote").visible)
        }

        function test_overlaySummarySendsToTheThread() {
            const view = createTemporaryObject(progressView, screen,
                                               {chatID: "t4", messageID: "m1", overlay: true,
                                                isInterrupted: true})
            const summary = find(view, "summary")
            verify(summary.visible)
            compare(summary.Accessible.name, "Interrupted. Show more activity")
            compare(find(view, "summaryTitle").text, "Interrupted")
            verify(!find(view, "stepsLine").visible)
            mouseClick(summary)
            compare(screen.showMores, 1)
        }

        function test_stepRowShowsCountAndFailure() {
            const row = createTemporaryObject(stepRow, screen, {
                step: {rowId: "1", text: "Clicked Save", isCommentary: false, failed: true,
                       count: 3, icon: "cursorarrow", app: ""}})
            compare(find(row, "stepCount").text, "×3")
            verify(find(row, "stepCount").visible)
            verify(find(row, "stepFailed").visible)
            verify(!find(row, "stepWorking").visible)
            compare(row.Accessible.name, "Clicked Save ×3, failed")
            verify(find(row, "stepSymbol").visible)
        }

        // Under the pointer, a row that starts a group and is settled shows its actions in place
        // of its time, wherever the pointer is in the row: its margin, its text and its actions,
        // which stay while the pointer is on them (the button takes the hover itself, as on a
        // desktop with hover effects) and answer a press. They go while the list scrolls and come
        // back when it stops, the pointer still, and go once the pointer leaves.
        function test_aHoveredRowShowsItsActionsInPlaceOfItsTime_data() {
            return [
                {tag: "starts a group", made: {}, shows: true},
                {tag: "continues a group", made: {continues: true}, shows: false},
                {tag: "still written", made: {isPlaceholder: true}, shows: false},
            ]
        }
        function test_aHoveredRowShowsItsActionsInPlaceOfItsTime(data) {
            const made = {y: 300, text: "Hello", timeText: "10:00", authorName: "You",
                          isUser: true, messageId: "U1", cell: rowCell}
            for (const key in data.made)
                made[key] = data.made[key]
            const row = createTemporaryObject(rowView, screen, made)
            const tools = () => {
                const found = find(row, "rowTools")
                return found !== null && found.visible
            }
            verify(!tools())
            const text = find(row, "messageText")
            const places = [[row, 10, row.height / 2, "the margin"],
                            [text, 4, text.height / 2, "the text"]]
            for (const [item, x, y, place] of places) {
                mouseMove(item, x, y)
                tryVerify(() => row.rowHovered, 2000, "hovered over " + place)
                if (!data.shows)
                    verify(!tools(), "no actions over " + place)
            }
            if (!data.shows)
                return
            tryVerify(tools, 2000, "the actions show")
            const copy = find(row, "copyMessage")
            compare(copy.Accessible.name, "Copy message")
            tryCompare(find(row, "timestamp"), "opacity", 0)
            copy.hoverEnabled = true
            mouseMove(copy, copy.width / 2, copy.height / 2)
            tryVerify(() => copy.hovered, 2000, "the button takes the hover")
            verify(row.rowHovered, "still hovered on its own actions")
            verify(tools(), "the actions stay under the pointer")
            let copies = 0
            row.copy.connect(() => copies += 1)
            mouseClick(copy)
            compare(copies, 1)
            mouseMove(row, 10, row.height / 2)
            rowCell.isScrolling = true
            tryVerify(() => !tools(), 2000, "no actions while the list scrolls")
            verify(!row.rowHovered)
            rowCell.isScrolling = false
            tryVerify(tools, 2000, "the actions show again, the pointer still")
            mouseMove(screen, screen.width - 5, screen.height - 5)
            tryVerify(() => !tools(), 2000, "the pointer left")
            verify(!row.rowHovered)
            tryCompare(find(row, "timestamp"), "opacity", 0.75)
        }

        // The progress view's controls show the pointing hand under the pointer, and only there;
        // a stop already asked for shows none.
        function test_theProgressControlsShowThePointingHand_data() {
            return [
                {tag: "stop", control: "stopTurn", chatID: "t2", made: {chatID: "t2"},
                 hand: true},
                {tag: "steps toggle", control: "stepsToggle",
                 made: {chatID: "t3", messageID: "m1", isStopped: true}, hand: true},
                {tag: "overlay summary", control: "summary",
                 made: {chatID: "t4", messageID: "m1", overlay: true, isInterrupted: true},
                 hand: true},
                {tag: "stop while stopping", made: {isStopping: true}, hand: false},
            ]
        }
        function test_theProgressControlsShowThePointingHand(data) {
            if (data.chatID)
                Probe.showChat(data.chatID, [{id: "U1", role: "user", text: "Go"}], "thinking",
                               [{id: "s1", kind: "action", text: "Opening the editor"}])
            const view = createTemporaryObject(data.control ? progressView : stopButton, screen,
                                               data.made)
            const control = data.control ? find(view, data.control) : view
            tryVerify(() => control.visible && control.width > 0, 2000)
            mouseMove(screen, screen.width - 5, screen.height - 5)
            tryVerify(() => Probe.cursorShape(view) === Qt.ArrowCursor, 2000, "the arrow first")
            mouseMove(control, control.width / 2, control.height / 2)
            if (data.hand) {
                tryVerify(() => Probe.cursorShape(view) === Qt.PointingHandCursor, 2000,
                          "the hand over " + data.control)
            } else {
                compare(Probe.cursorShape(view), Qt.ArrowCursor)
            }
            mouseMove(screen, screen.width - 5, screen.height - 5)
            tryVerify(() => Probe.cursorShape(view) === Qt.ArrowCursor, 2000, "the arrow away")
        }

        // Over a row's text the text keeps its own pointer: the hand over a link, the text beam
        // elsewhere; the row's margin keeps the arrow.
        function test_aRowsTextKeepsItsPointer_data() {
            return [
                {tag: "margin", over: "margin", cursor: Qt.ArrowCursor},
                {tag: "text", over: "text", cursor: Qt.IBeamCursor},
                {tag: "link", over: "link", cursor: Qt.PointingHandCursor},
            ]
        }
        function test_aRowsTextKeepsItsPointer(data) {
            const row = createTemporaryObject(rowView, screen, {
                y: 300, text: "[Docs](https://example.com/docs) and then some plain words",
                timeText: "10:00", authorName: "You", isUser: true, messageId: "U1",
                cell: rowCell})
            const text = find(row, "messageText")
            tryVerify(() => text.visible && text.width > 0 && text.links.length === 1, 2000)
            // A point of the first line on the link, and one on plain text past it.
            const y = 6
            let linkX = -1
            let plainX = -1
            for (let x = 1; x < text.width && plainX < 0; x += 2) {
                if (linkX < 0 && text.linkIndex(x, y) >= 0)
                    linkX = x
                else if (linkX >= 0 && text.linkIndex(x, y) < 0)
                    plainX = x + 20
            }
            verify(linkX >= 0 && plainX >= 0, "the link and the text past it")
            mouseMove(screen, screen.width - 5, screen.height - 5)
            tryVerify(() => !row.rowHovered && Probe.cursorShape(row) === Qt.ArrowCursor, 2000)
            if (data.over === "margin")
                mouseMove(row, 10, row.height / 2)
            else
                mouseMove(text, data.over === "link" ? linkX : plainX, y)
            tryVerify(() => Probe.cursorShape(row) === data.cursor, 2000,
                      "the pointer is " + data.cursor + ", not " + Probe.cursorShape(row))
            mouseMove(screen, screen.width - 5, screen.height - 5)
            tryVerify(() => Probe.cursorShape(row) === Qt.ArrowCursor, 2000, "the arrow away")
        }

        // Under the pointer the stop button brightens and says what it does.
        function test_aHoveredStopButtonBrightensAndShowsItsTooltip() {
            // Hover looks on, as on a desktop that has them.
            const stop = createTemporaryObject(stopButton, screen, {hoverEnabled: true})
            tryVerify(() => stop.width > 0, 2000)
            mouseMove(screen, screen.width - 5, screen.height - 5)
            verify(!stop.hovered)
            mouseMove(stop, stop.width / 2, stop.height / 2)
            tryVerify(() => stop.hovered, 2000, "hovered")
            tryVerify(() => stop.ToolTip.toolTip.visible && stop.ToolTip.toolTip.text === "Stop",
                      3000, "the tooltip")
            mouseMove(screen, screen.width - 5, screen.height - 5)
            tryVerify(() => !stop.hovered && !stop.ToolTip.toolTip.visible, 2000)
        }

        // A step's text and the now line's title, cut short, show whole under the pointer in
        // plain text.
        function test_cutStepsAndTitlesShowWholeInTheirTooltip() {
            const whole = "Opening the quarterly report in the spreadsheet editor"
            const row = createTemporaryObject(stepRow, screen, {
                y: 400,
                textWidth: 60,
                step: {rowId: "1", text: whole, isCommentary: false, failed: false, count: 0,
                       icon: "cursorarrow", app: ""}})
            Probe.showChat("t5", [{id: "U1", role: "user", text: "Go"}], "thinking", [
                {id: "s1", kind: "action", text: whole},
            ])
            const view = createTemporaryObject(progressView, screen, {chatID: "t5", width: 160})
            tryCompare(find(view, "nowTitle"), "text", whole)
            for (const text of [find(row, "stepText"), find(view, "nowTitle")]) {
                tryVerify(() => text.truncated, 2000, text.objectName + " is cut")
                mouseMove(text, 4, text.height / 2)
                tryVerify(() => text.ToolTip.toolTip.visible
                                && text.ToolTip.toolTip.text === whole, 3000, text.objectName)
                compare(text.ToolTip.toolTip.contentItem.textFormat, Text.PlainText)
                mouseMove(screen, screen.width - 5, screen.height - 5)
                tryVerify(() => !text.ToolTip.toolTip.visible)
            }
        }

        // The user's wait for a reply ends once the reply shows, however it came: whole at
        // once, written out in full before it was stored, or written in part.
        function test_aShownReplyEndsTheWaitForIt_data() {
            return [
                {tag: "shown whole", written: "", reply: "It is in the shared folder."},
                {tag: "written out, then stored", written: "It is in the shared folder.",
                 reply: "It is in the shared folder."},
                {tag: "written in part", written: "It is in", reply: "It is in the shared folder."},
            ]
        }
        function test_aShownReplyEndsTheWaitForIt(data) {
            const chat = "t-wait-" + data.tag.replace(/[^a-z]+/g, "-")
            // The turn runs from the start, so the host's answer to the send settles nothing.
            Probe.showChat(chat, [], "thinking")
            const before = Probe.awaitingReplies()
            Probe.send("Where is the report?", [], chat)
            tryVerify(() => Probe.sendDone(), 20000)
            verify(Probe.sendAccepted())
            const sent = Probe.awaitingReplies().filter(id => !before.includes(id))
            compare(sent.length, 1)
            const asked = {id: sent[0], role: "user", text: "Where is the report?"}
            const view = createTemporaryObject(threadView, screen, {itemID: chat, chatID: chat})
            if (data.written !== "") {
                Probe.showChat(chat, [asked], "thinking",
                               [{id: "w1", kind: "reply", text: data.written}])
                tryVerify(() => visibleNamed(view, "messageText").some(
                              t => t.text.trim() === data.written))
            }
            Probe.showChat(chat, [asked, {id: "A-" + chat, role: "assistant", text: data.reply,
                                          turn: "T-" + chat}], "idle")
            tryVerify(() => visibleNamed(view, "messageText").some(
                          t => t.text.trim() === data.reply))
            tryVerify(() => !Probe.awaitingReplies().includes(sent[0]), 5000,
                      "the reply was not counted as shown")
        }

        function test_replyBeingWrittenIsRevealedAndClosed() {
            const view = createTemporaryObject(textView, screen, {messageText: "", isWriting: true})
            view.messageText = "Here is **bold and more words to reveal"
            const reveal = find(view, "reveal")
            verify(reveal.shown < 40)
            tryCompare(reveal, "shown", 39)
            compare(reveal.displayed, "Here is **bold and more words to reveal**")
            view.isWriting = false
            compare(reveal.displayed, "Here is **bold and more words to reveal")
        }

        function test_deliveryStatusSaysWhyAndRetries() {
            const view = createTemporaryObject(deliveryView, screen, {delivery: ""})
            verify(!view.visible)
            view.delivery = "Not sent: Too long."
            verify(view.visible)
            const retry = findChild(view, "retry")
            verify(retry.visible)
            compare(retry.Accessible.name, "Retry")
            mouseClick(retry)
            compare(screen.retries, 1)
        }

        // A row made without an error or a turn's progress shows it when it comes later, makes
        // room for it, offers its control to the keyboard and to assistive programs, and gives
        // the room back when it goes.
        function test_aRowShowsWhatComesAfterItWasMade_data() {
            return [
                {tag: "a message that fails to send",
                 made: {isUser: true, messageId: "U1", text: "Hello", chatID: "t-late"},
                 then: {delivery: "Not sent: Too long."},
                 part: "chat-delivery-status", control: "retry", name: "Retry"},
                {tag: "a reply that gets its message",
                 made: {isUser: false, text: "Here it is.", chatID: "t-late", threadID: "t-late"},
                 then: {messageId: "A1"},
                 part: "progress", control: "stepsToggle", name: "Show steps",
                 pressed: "Hide steps"},
                {tag: "a reply that starts being written",
                 made: {isUser: false, text: "Let me look.", chatID: "t-late-run",
                        threadID: "t-late-run"},
                 then: {isPlaceholder: true},
                 part: "nowLine", control: "stopTurn", name: "Stop", stops: true},
            ]
        }
        function test_aRowShowsWhatComesAfterItWasMade(data) {
            Probe.showChat("t-late", [{id: "U1", role: "user", text: "Hello"}], "idle")
            Probe.showChat("t-late-run", [{id: "U2", role: "user", text: "Go"}], "thinking",
                           [{id: "s1", kind: "action", text: "Opening the editor"}])
            const row = createTemporaryObject(rowView, screen, data.made)
            const shown = () => {
                const part = find(row, data.part)
                return part !== null && part.visible
            }
            verify(!shown(), "nothing to show yet")
            const before = row.implicitHeight
            for (const key in data.then)
                row[key] = data.then[key]
            tryVerify(shown)
            const part = find(row, data.part)
            tryVerify(() => row.implicitHeight >= before + part.height && part.height > 0,
                      1000, "the row makes room for it")
            const control = find(part, data.control)
            verify(control.visible)
            verify(control.enabled)
            verify(control.activeFocusOnTab, "reached with Tab")
            compare(control.Accessible.role, Accessible.Button)
            compare(control.Accessible.name, data.name)
            const stops = Probe.stops()
            control.Accessible.pressAction()
            if (data.name === "Retry") {
                compare(screen.retries, 1)
                compare(screen.lastRetry, "U1")
            }
            if (data.pressed)
                tryCompare(control.Accessible, "name", data.pressed)
            if (data.stops)
                tryVerify(() => Probe.stops() > stops)
            for (const key in data.then)
                row[key] = key in data.made ? data.made[key]
                                            : (typeof data.then[key] === "string" ? "" : false)
            tryVerify(() => !shown())
            tryCompare(row, "implicitHeight", before)
        }

        function test_inlineEditCancelsAndHoldsWhenBlocked() {
            const view = createTemporaryObject(editView, screen, {text: "Fixed text"})
            const composer = find(view, "editComposer")
            compare(composer.placeholder, "Edit your message…")
            composer.focusEditor()
            keyClick(Qt.Key_Escape)
            compare(screen.cancels, 1)
            mouseClick(find(view, "cancelEdit"))
            compare(screen.cancels, 2)
            view.blocked = "This thread has no chat yet."
            verify(find(view, "editBlocked").visible)
            verify(!composer.canSend)
            compare(view.text, "Fixed text")
        }
    

        // The delegate of the row with this message or row id, when it is loaded.
        function rowNamed(view, id) {
            const walk = item => {
                if (!item)
                    return null
                if (item.highlighted !== undefined && (item.navigationId === id || item.rowId === id))
                    return item
                const kids = item.children || []
                for (let i = 0; i < kids.length; ++i) {
                    const found = walk(kids[i])
                    if (found)
                        return found
                }
                return null
            }
            return walk(view)
        }
        function typeInto(composer, text) {
            composer.focusEditor()
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_homeThreadShowsItsRunsKeepsItsDraftAndHighlights() {
            Probe.showHomeChat("h1")
            Probe.showHomeChat("h2")
            const view = createTemporaryObject(homeThreadView, screen, {itemID: "h1", chatID: "h1"})
            // The revision, the exchange and the run, in time order.
            tryCompare(view.thread, "count", 4)
            tryVerify(() => rowNamed(view, "run-h1") !== null)
            compare(rowNamed(view, "revision-1").title, "Revision 1")
            compare(rowNamed(view, "revision-1").text, "Book the 9:40")
            compare(rowNamed(view, "run-h1").text, "Flights is ready.")
            const top = id => rowNamed(view, id).mapToItem(view, 0, 0).y
            verify(top("revision-1") < top("run-h1"))
            verify(top("run-h1") < top("U-h1"))
            verify(top("U-h1") < top("A-h1"))
            // The agent's rows carry the item's mark, the user's the user's.
            compare(findChild(rowNamed(view, "U-h1"), "avatar").name, "person.fill")
            verify(findChild(rowNamed(view, "A-h1"), "avatar").name !== "person.fill")

            // A draft typed here waits in this thread while another is open, and comes back.
            const composer = find(view, "replyComposer")
            typeInto(composer, "Later")
            tryVerify(() => Probe.homeDraft("h1") === "Later")
            view.itemID = "h2"
            view.chatID = "h2"
            tryCompare(view.thread, "count", 4)
            compare(find(view, "replyComposer").text, "")
            view.itemID = "h1"
            view.chatID = "h1"
            tryCompare(find(view, "replyComposer"), "text", "Later")

            // The user's message offers its edit among the row's actions while the pointer is
            // over it; the edit opens in the row and is kept by the Home.
            tryVerify(() => rowNamed(view, "U-h1") !== null)
            const mine = rowNamed(view, "U-h1")
            mouseMove(mine, mine.width / 2, 12)
            const edit = findChild(mine, "editMessage")
            tryVerify(() => edit.visible)
            compare(edit.Accessible.name, "Edit message")
            const copy = findChild(mine, "copyMessage")
            verify(copy.visible)
            compare(copy.Accessible.name, "Copy message")
            Probe.copyText("")
            mouseClick(copy)
            compare(Probe.clipboardText(), "Find me a flight")
            mouseClick(edit)
            tryVerify(() => Probe.homeEdit("h1") === "U-h1")
            tryVerify(() => findChild(rowNamed(view, "U-h1"), "inlineEdit").visible)
        }

        function test_homeEntryIsHighlightedThenFades() {
            Probe.showHomeChat("h3")
            const view = createTemporaryObject(homeThreadView, screen, {itemID: "h3", chatID: "h3"})
            tryCompare(view.thread, "count", 4)
            tryVerify(() => rowNamed(view, "A-h3") !== null)
            verify(!rowNamed(view, "A-h3").highlighted)
            Probe.openEntry("h3", "A-h3")
            tryVerify(() => rowNamed(view, "A-h3").highlighted)
            verify(!rowNamed(view, "U-h3").highlighted)
            Probe.advance(3000)
            tryVerify(() => !rowNamed(view, "A-h3").highlighted)
        }
    }
}
