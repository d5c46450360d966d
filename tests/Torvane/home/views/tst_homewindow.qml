import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Chat
import Torvane.Home
import HomeTest

Item {
    id: top
    width: 900
    height: 600

    Component {
        id: listToolbar
        HomeListToolbar {
            width: 700
            model: Probe.home
        }
    }
    Component {
        id: chatToolbar
        HomeChatToolbar {
            width: 500
            model: Probe.home
        }
    }
    Component {
        id: banner
        HomeConnectionBanner {
            width: 600
            status: "Still connecting: starting"
        }
    }

    Component {
        id: runView
        HomeRunView {
            width: 500
            model: Probe.home
            itemID: "r"
            executionID: "x1"
        }
    }
    Component {
        id: avatar
        HomeAvatar {}
    }
    // The Home's chat pane, whose thread draws its runs with the run view.
    Component {
        id: chatPane
        HomeChatPane {
            width: 600
            height: 500
            model: Probe.home
            chats: Probe.chats
        }
    }
    // The same thread without a view for its runs.
    Component {
        id: bareThread
        ChatView {
            width: 600
            height: 500
            chats: Probe.chats
            home: Probe.home.threads
            itemID: "r"
            chatID: "r"
        }
    }

    // Message text inside a view that routes its links, as the chat pane does.
    Component {
        id: routedText
        Item {
            width: 400
            height: 100
            property var linkRouter: HomeLinkHandler {
                model: Probe.home
                chatID: "a"
            }
            HomeMessageText {
                objectName: "routedText"
                width: 400
                markdown: "See [the plan](https://example.com/plan)."
            }
        }
    }

    TestCase {
        name: "HomeWindow"
        when: windowShown

        function init() {
            Probe.restart(["a", "b", "c"])
        }

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_listToolbarWithoutFolders() {
            const bar = createTemporaryObject(listToolbar, top)
            verify(bar)
            // No folders: no toggle, no title, and room for the window's buttons.
            compare(find(bar, "toggleFolders").visible, false)
            compare(find(bar, "listTitle").visible, false)
            compare(bar.toolbarState.leadingInset, 76)
            compare(findChild(bar.searchField.field, "fieldPlaceholder").text, "Search Home")
            let settings = 0
            bar.settingsRequested.connect(() => settings++)
            mouseClick(find(bar, "settings"))
            compare(settings, 1)
            mouseClick(find(bar, "sendFeedback"))
            compare(Probe.actions(), ["HomeView.settings", "HomeView.feedback"])
        }

        function test_searchFieldTypingClearingAndEscape() {
            const bar = createTemporaryObject(listToolbar, top)
            const field = find(bar, "home-search")
            const clear = find(bar, "clearSearch")
            compare(clear.visible, false)
            field.forceActiveFocus()
            keyClick(Qt.Key_L)
            keyClick(Qt.Key_A)
            compare(Probe.searchText(), "la")
            compare(clear.visible, true)
            mouseClick(clear)
            compare(Probe.searchText(), "")
            compare(clear.visible, false)
            verify(field.activeFocus)
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Escape)
            compare(Probe.searchText(), "")
            verify(field.activeFocus)
            compare(Probe.actions(), ["HomeSearchField.clear_search"])
        }

        function test_aFocusRequestFocusesTheFieldOnce() {
            const bar = createTemporaryObject(listToolbar, top)
            const field = find(bar, "home-search")
            verify(!field.activeFocus)
            bar.searchFocusRequest = "one"
            verify(field.activeFocus)
            top.forceActiveFocus()
            verify(!field.activeFocus)
            // The same id never moves the focus again; a new one does.
            bar.searchFocusRequest = "one"
            verify(!field.activeFocus)
            bar.searchFocusRequest = "two"
            verify(field.activeFocus)
        }

        function test_filtersButtonAndPopover() {
            const bar = createTemporaryObject(listToolbar, top)
            const filters = find(bar, "home-filters")
            compare(filters.Accessible.name, "Filters")
            compare(filters.Accessible.description, "No active filters")
            mouseClick(filters)
            const state = bar.searchField.searchState
            compare(state.showsFilters, true)
            const archived = find(Overlay.overlay, "filter-hidden")
            verify(archived)
            compare(archived.text, "Show archived \u00b7 0")
            mouseClick(archived)
            compare(Probe.filter("hidden"), true)
            compare(state.filterCount, 1)
            compare(filters.Accessible.description, "Including archived")
            mouseClick(find(Overlay.overlay, "clearFilters"))
            compare(Probe.filter("hidden"), false)
            // A click elsewhere closes it and the next click opens it again.
            mouseClick(top, 5, 590)
            tryCompare(state, "showsFilters", false)
            mouseClick(filters)
            compare(state.showsFilters, true)
            compare(Probe.actions(), ["HomeSearchField.toggle_filters", "Show archived",
                                      "HomeSearchField.clear", "HomeSearchField.toggle_filters"])
        }

        function test_chatToolbarTitleAndClose() {
            const bar = createTemporaryObject(chatToolbar, top)
            compare(find(bar, "chat-title").visible, false)
            Probe.open("b")
            compare(find(bar, "chat-title").text, "Chat b")
            compare(find(bar, "chat-title").visible, true)
            mouseClick(find(bar, "closeChat"))
            compare(Probe.home.showsThread, false)
            compare(Probe.actions(), ["HomeView.close_chat"])
        }

        function test_aSucceededRunsFooterRatesAndShowsAFailedRating() {
            Probe.restartWithRun()
            const view = createTemporaryObject(runView, top)
            compare(view.runState.found, true)
            compare(find(view, "runFooter").visible, true)
            compare(find(view, "timeSaved").text, "Saved 1 hr 30 min")
            compare(find(view, "runResult").markdown, "The plan.")
            compare(find(view, "runFailure").visible, false)
            const up = find(view, "thumbUp")
            // Checkable, checked by the rating alone.
            compare(up.checkable, true)
            compare(up.checked, false)
            mouseClick(up)
            // The host holds no such run and refuses: the error shows, the thumbs work again.
            tryCompare(view.runState, "ratingError", "Couldn't save feedback. Try again.")
            compare(Probe.received("executions.feedback"), 1)
            compare(up.enabled, true)
            compare(up.checked, false, "the press's own toggle outlived the refused rating")
            compare(find(view, "ratingError").visible, true)
        }

        function test_aRunRowOfTheThreadShowsTheRunViewWithItsStepsFooterAndResult() {
            Probe.restartWithRun()
            const pane = createTemporaryObject(chatPane, top)
            Probe.open("r")
            let view = null
            tryVerify(() => {
                view = find(pane, "execution-activity")
                return view !== null && view.visible && view.height > 0
            }, 5000, "the run's row never showed the run view")
            compare(view.executionID, "x1")
            compare(view.isLastPart, true)
            compare(view.runState.found, true)
            // Its steps line opens into what the run recorded.
            const toggle = find(view, "stepsToggle")
            compare(toggle.Accessible.name, "Show steps")
            compare(find(view, "stepsText").text, "Steps")
            mouseClick(toggle)
            compare(Probe.actions(), ["ChatProgressView.expand_progress"])
            tryCompare(find(view, "stepList"), "visible", true)
            compare(find(view, "stepList").steps.map(s => s.text),
                    ["Read the notes", "Wrote the plan"])
            compare(toggle.Accessible.name, "Hide steps")
            // Under it the result, the footer and the open-result button.
            compare(find(view, "runResult").markdown, "The plan.")
            compare(find(view, "runFooter").visible, true)
            compare(find(view, "timeSaved").text, "Saved 1 hr 30 min")
            // The thread is wide enough for the time saved beside the rating.
            compare(find(view, "runFooter").width, view.width)
            verify(find(view, "timeSaved").y < find(view, "thumbUp").parent.height)
            const open = find(view, "openResult")
            compare(open.visible, true)
            compare(open.text, "Open result")
            // The run's status line is the row's text only where no run view draws it.
            compare(find(pane, "messageText").visible, false)
            // The list may still be scrolling to its end after the steps opened; the button is
            // pressed over the bus on the test desktop.
            open.clicked()
            compare(Probe.actions(), ["ChatProgressView.expand_progress", "HomeView.open_result"])
            tryVerify(() => Probe.received("executions.openResult") === 1)
            find(view, "thumbUp").clicked()
            tryVerify(() => Probe.received("executions.feedback") === 1)
        }

        function test_withoutARunViewARunRowKeepsItsStatusLine() {
            Probe.restartWithRun()
            const thread = createTemporaryObject(bareThread, top)
            let text = null
            tryVerify(() => {
                text = find(thread, "messageText")
                return text !== null && text.visible
            }, 5000, "the run's row never showed")
            compare(text.messageText, "Plan is ready.")
            compare(find(thread, "execution-activity"), null)
        }

        function test_theAvatarKeepsItsWidthAndIsNeverAnnounced() {
            const mark = createTemporaryObject(avatar, top, {"isUser": true, "zoom": 2})
            compare(mark.implicitWidth, 28)
            compare(mark.Accessible.ignored, true)
        }

        function test_linksInAChatGoToTheRuntime() {
            const holder = createTemporaryObject(routedText, top)
            const text = find(holder, "routedText")
            tryCompare(text.links, "length", 1)
            text.activateLink(0)
            tryCompare(Probe, "openedLinks", 1)
        }

        function test_bannerReadsAsItsText() {
            const shown = createTemporaryObject(banner, top)
            const capsule = find(shown, "connectionBanner")
            compare(capsule.Accessible.name, "Still connecting: starting")
            verify(capsule.height >= 14)
        }
    }
}
