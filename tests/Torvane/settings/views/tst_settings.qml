import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Torvane.Settings
import SettingsTest

Item {
    id: top
    // Short enough that the privacy page scrolls.
    width: 900
    height: 300

    Component {
        id: hubView
        SettingsHubView {
            anchors.fill: parent
            context: Probe.context
            session: Probe.session
        }
    }

    TestCase {
        name: "SettingsHub"
        when: windowShown

        function init() {
            Probe.reset()
        }

        function makeHub() {
            var view = createTemporaryObject(hubView, top)
            verify(view)
            tryVerify(function() { return view.page !== null })
            return view
        }

        // The page is made on the turn after its tab is chosen.
        function waitForPage(view, name) {
            tryVerify(function() { return view.page !== null && view.page.objectName === name },
                      5000, "the page " + name)
        }

        function visibleRows(view, prefix) {
            var rows = []
            function walk(item) {
                if (!item.visible)
                    return
                if (item.objectName.indexOf(prefix) === 0)
                    rows.push(item.objectName.substring(prefix.length))
                for (var i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(view)
            return rows
        }

        function search(view, text) {
            var field = findChild(view, "settingsSearch")
            field.forceActiveFocus()
            field.selectAll()
            if (text === "")
                keyClick(Qt.Key_Delete)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
            compare(view.hub.query, text)
        }

        // A tab's or a result's title cut short by a narrow sidebar shows whole under the
        // pointer, in plain text.
        function test_aRowTitleCutShortShowsWholeInItsTooltip() {
            var view = makeHub()
            var row = findChild(view, "tab_general")
            var title = findChild(row, "settingsRowTitle")
            verify(title && !title.truncated)
            row.Layout.fillWidth = false
            row.Layout.preferredWidth = 40
            tryVerify(function() { return title.truncated }, 2000, "less room cuts it")
            mouseMove(title, 4, title.height / 2)
            tryVerify(function() {
                return title.ToolTip.toolTip.visible && title.ToolTip.toolTip.text === "General"
            }, 3000)
            compare(title.ToolTip.toolTip.contentItem.textFormat, Text.PlainText)
            mouseMove(top, top.width - 5, top.height - 5)
        }

        function test_opensOnGeneralAndListsTheDeveloperTabOnlyInDeveloperMode() {
            var view = makeHub()
            compare(view.hub.tab, "general")
            compare(view.page.objectName, "generalSettingsView")
            compare(visibleRows(view, "tab_"),
                    ["timeBack", "general", "access", "privacy", "account"])
            Probe.context.devMode = true
            compare(visibleRows(view, "tab_"),
                    ["timeBack", "general", "access", "privacy", "account", "developer"])
            mouseClick(findChild(view, "tab_developer"))
            compare(view.hub.tab, "developer")
            compare(findChild(view, "settingsTitle").text, "Developer")
            Probe.context.devMode = false
            compare(view.hub.tab, "general", "turning developer mode off leaves its tab")
            compare(Probe.actions().slice(-2), ["settings_navigation Developer",
                                               "settings_navigation General"])
        }

        function test_eachTabShowsItsPageAndRefreshOnlyOnAccess() {
            var view = makeHub()
            var refresh = findChild(view, "refreshPermissions")
            var pages = {"timeBack": "timeBackPage", "access": "accessSettingsView",
                         "privacy": "privacySettingsView", "account": "accountSettingsView",
                         "general": "generalSettingsView"}
            for (var tab in pages) {
                mouseClick(findChild(view, "tab_" + tab))
                waitForPage(view, pages[tab])
                compare(refresh.visible, tab === "access", tab)
            }
            var before = Probe.actions().length
            mouseClick(findChild(view, "tab_access"))
            mouseClick(refresh)
            compare(Probe.actions().slice(before), ["settings_navigation Access",
                                                    "SettingsHubView.refresh_permissions"])
        }

        function test_privacyFindsTheFivePrivacyEntries() {
            var view = makeHub()
            search(view, "privacy")
            verify(findChild(view, "resultList").visible)
            verify(!findChild(view, "tabList").visible)
            compare(visibleRows(view, "result_"),
                    ["Don\u2019t look at apps and websites", "Always protected",
                     "Latest activity", "Offer to record meetings", "Contribute data"])
            compare(visibleRows(view, "results_"), ["privacy"])
            search(view, "   ")
            verify(findChild(view, "tabList").visible, "spaces alone list the tabs")
            verify(!findChild(view, "noResults").visible)
        }

        function test_roruzIsFoundOnlyInDeveloperMode() {
            var view = makeHub()
            search(view, "roruz")
            var none = findChild(view, "noResults")
            verify(none.visible)
            compare(none.text, "No Results for \u201croruz\u201d")
            Probe.context.devMode = true
            verify(!none.visible)
            compare(visibleRows(view, "result_"), ["Knowledge", "Versions"])
            compare(visibleRows(view, "results_"), ["developer"])
        }

        function test_aChosenResultScrollsToItsRowAndHighlightsIt() {
            var view = makeHub()
            search(view, "privacy")
            var before = Probe.actions().length
            mouseClick(findChild(view, "result_Contribute data"))
            compare(Probe.actions().slice(before), ["settings_search Contribute data",
                                                    "settings_navigation Privacy"])
            waitForPage(view, "privacySettingsView")
            var section = findChild(view.page, "sharingSection")
            verify(section)
            tryCompare(view.hub, "highlight", "sharing")
            tryVerify(function() { return section.headerHighlighted })
            // The section's top sits at the top of the page (as far as the page scrolls).
            var flick = view.page.contentItem
            var top = function() {
                var y = section.mapToItem(flick.contentItem, 0, 0).y
                var limit = Math.max(0, flick.contentHeight - flick.height)
                return Math.min(y, limit)
            }
            verify(top() > 0, "the page is taller than the window")
            tryVerify(function() { return Math.abs(flick.contentY - top()) < 1 }, 3000,
                      "scrolled to " + top() + ", at " + flick.contentY)
            // The light goes out after its moment.
            tryCompare(view.hub, "highlight", "", 5000)
            verify(!section.headerHighlighted)
        }

        // The sidebar's rows are the only way to the pages and to the results: Tab from the
        // search field walks them in order with the ring on the row it is on (standing clear of
        // the chosen row's accent), and Space opens that row's page or result.
        function test_theKeyboardWalksTheTabsAndTheResults() {
            var view = makeHub()
            var field = findChild(view, "settingsSearch")
            field.forceActiveFocus()
            var walked = []
            for (var i = 0; i < 5; ++i) {
                keyClick(Qt.Key_Tab)
                var row = findChild(view, "tab_" + ["timeBack", "general", "access", "privacy",
                                                   "account"][i])
                verify(row.activeFocus, "Tab " + (i + 1) + " is on " + row.objectName)
                var ring = findChild(row, "settingsRowFocusRing")
                verify(ring.visible, "the ring on " + row.objectName)
                compare(ring.apart, row.selected ? ring.outset + ring.border.width : ring.outset)
                walked.push(row.title)
            }
            compare(walked, ["Time Back", "General", "Access", "Privacy", "Account"])
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(findChild(view, "tab_privacy").activeFocus, "Shift+Tab goes back")
            keyClick(Qt.Key_Space)
            compare(view.hub.tab, "privacy")
            waitForPage(view, "privacySettingsView")

            search(view, "screenshots")
            keyClick(Qt.Key_Tab)
            var result = findChild(view, "result_Screen Recording")
            verify(result.activeFocus, "Tab goes from the field to the first result")
            keyClick(Qt.Key_Space)
            compare(view.hub.result, "Screen Recording")
            compare(view.hub.tab, "access")
        }

        function test_returnJumpsToTheFirstResult() {
            var view = makeHub()
            search(view, "screenshots")
            compare(visibleRows(view, "results_"), ["access", "privacy"])
            keyClick(Qt.Key_Return)
            compare(view.hub.result, "Screen Recording")
            compare(view.hub.tab, "access")
            tryCompare(view.hub, "highlight", "permissions")
        }

        function test_developerPagesOpenOverTheTabAndBackReturns() {
            Probe.context.devMode = true
            var view = makeHub()
            mouseClick(findChild(view, "tab_developer"))
            waitForPage(view, "developerPage")
            compare(visibleRows(view.page, "link_"), ["recording", "knowledge"])
            mouseClick(findChild(view.page, "link_recording"))
            compare(view.hub.path, ["recording"])
            compare(findChild(view, "settingsTitle").text, "Recorder Diagnostics")
            var back = findChild(view, "backButton")
            verify(back.visible)
            mouseClick(back)
            compare(view.hub.path, [])
            verify(!back.visible)
            compare(Probe.actions().slice(-3),
                    ["settings_navigation Recorder Diagnostics", "settings_back",
                     "settings_navigation Developer"])
        }

        function test_accountPageShowsTheAccountDevicesAndRecoverySections() {
            var view = makeHub()
            mouseClick(findChild(view, "tab_account"))
            waitForPage(view, "accountSettingsView")
            var signOut = findChild(view.page, "signOutButton")
            verify(signOut && signOut.visible)
            tryVerify(function() { return findChild(view.page, "devicesSection").visible })
            verify(findChild(view.page, "recoveryCodeSection").visible)
            // Below the window's fold: pressed as an assistive program presses it.
            var link = findChild(view.page, "linkDeviceButton")
            verify(link.enabled)
            link.Accessible.pressAction()
            tryVerify(function() { return findChild(view.page, "pairingCode").visible }, 5000)
            findChild(view.page, "cancelPairingButton").Accessible.pressAction()
            tryVerify(function() { return !findChild(view.page, "pairingCode").visible }, 5000)
        }

        function test_contributionSwitchFollowsTheConsent() {
            var view = makeHub()
            mouseClick(findChild(view, "tab_privacy"))
            waitForPage(view, "privacySettingsView")
            var toggle = findChild(view.page, "contributeSwitch")
            verify(toggle)
            tryCompare(toggle, "checked", true)
            verify(!findChild(view.page, "developmentNote").visible, "the workspace is in the cloud")
        }

        function test_generalPageVersionLineSwitchesDeveloperModeOnTheSeventhTap() {
            var view = makeHub()
            var line = findChild(view.page, "versionLine")
            verify(line)
            for (var i = 0; i < 6; ++i)
                mouseClick(line)
            verify(!Probe.context.devMode)
            mouseClick(line)
            verify(Probe.context.devMode)
            compare(Probe.actions().slice(-1), ["developer_mode true"])
            compare(visibleRows(view, "tab_").length, 6)
        }
    }
}
