import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Runs
import RunsTest

// The artifact view on a real model and the stand-in host: what the content area shows in each
// state, the revision picker, the build indicator, the error line, and a picked revision's page.
Item {
    id: top
    width: 900
    height: 680

    Component {
        id: artifactView
        ArtifactView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "ArtifactView"
        when: windowShown

        function entry(revision, kind, text) {
            var e = {"kind": "execution", "revision": revision, "status": "succeeded",
                     "resultKind": kind, "executionId": "x" + revision}
            if (text !== undefined)
                e.text = text
            return e
        }
        function run(revision, status, updatedAt) {
            return {"canOpen": true, "chatId": "c1", "createdAt": "2026-12-01T10:00:00Z",
                    "id": "e" + revision, "operationPoint": "browser_use", "revision": revision,
                    "shortLabel": "Run", "status": status, "suggestionTitle": "Trip",
                    "updatedAt": updatedAt === undefined ? "2026-12-01T10:00:00Z" : updatedAt}
        }
        // A host with chat "c1" holding `entries` and the artifact files `files` (revision -> path).
        function open(entries, files, revision) {
            var artifacts = {}
            for (var r in files)
                artifacts[r] = {"path": files[r]}
            Probe.restart(JSON.stringify({
                "chat": {"agent": false, "chats": [{
                    "createdAt": "2026-12-01T10:00:00Z", "engagements": [], "entries": entries,
                    "id": "c1", "isUnread": false, "messages": [], "textedAt": [],
                    "title": "Trip", "updatedAt": "2026-12-01T10:00:00Z"}]},
                "runs": {"stepMs": 0, "artifacts": {"c1": artifacts}}}))
            var model = Probe.artifact(JSON.stringify(run(revision, "succeeded")))
            var view = createTemporaryObject(artifactView, top, {"model": model})
            verify(view !== null)
            return view
        }
        function find(view, name) {
            return findChild(view, name)
        }

        function test_aTextRevisionShowsItsTextAndThePickerItsRevisions() {
            var view = open([entry(1, "text", "Plain words"), entry(2, "artifact")],
                            {"2": "/tmp/two.html"}, 1)
            tryCompare(view, "showsText", true)
            verify(find(view, "artifactText").visible)
            verify(!find(view, "artifactPage").active)
            verify(!find(view, "artifactPlaceholder").visible)
            verify(find(view, "revisionPicker").visible)
            compare(find(view, "revision1").text, "r1")
            verify(find(view, "revision1").checked)
            verify(!find(view, "revision2").checked)
            verify(!find(view, "artifactError").visible)
            verify(!find(view, "shareArtifact").visible, "a text revision has no file to share")
        }

        // A text revision reads as rendered Markdown: its marks become styles.
        function test_aTextRevisionShowsItsMarkdownRendered() {
            var view = open([entry(1, "text", "# Plan\n\nBook the **9:40** train")],
                            {}, 1)
            tryCompare(view, "showsText", true)
            var text = find(view, "artifactMarkdown")
            tryVerify(function() { return text.text.indexOf("Book the 9:40 train") >= 0 })
            verify(text.text.indexOf("**") < 0, text.text)
            verify(text.text.indexOf("# Plan") < 0, text.text)
            verify(text.height > 0)
        }

        function test_pickingARevisionShowsItsPageInTheFilesFolder() {
            var view = open([entry(1, "text", "Plain words"), entry(2, "artifact")],
                            {"2": "/tmp/artifact-view-test/two.html"}, 1)
            tryCompare(view, "showsText", true)
            mouseClick(find(view, "revision2"))
            tryCompare(view.model, "selectedRevision", 2)
            tryCompare(view, "showsPage", true)
            verify(find(view, "revision2").checked)
            var page = find(view, "artifactPage")
            tryVerify(function() { return page.item !== null })
            compare(page.item.controller.fileURL.toString(), "file:///tmp/artifact-view-test/two.html")
            verify(find(view, "shareArtifact").visible, "a file revision is shared")
            verify(page.item.profile.offTheRecord)
        }

        function test_oneRevisionHasNoPickerAndABuildShowsRebuilding() {
            var view = open([entry(1, "text", "Words")], {}, 1)
            tryCompare(view, "showsText", true)
            verify(!find(view, "revisionPicker").visible)
            verify(!find(view, "artifactRebuilding").visible)
            Probe.push(JSON.stringify({"type": "executions.updated",
                                       "snapshot": {"executions": [run(2, "running", "2026-12-01T10:01:00Z")]}}))
            tryCompare(view.model, "isBuilding", true)
            verify(find(view, "artifactRebuilding").visible)
            verify(find(view, "artifactText").visible) // the old revision stays on screen
        }

        function test_aFailedPathShowsNoArtifactAndTheErrorLine() {
            var view = open([entry(1, "artifact")], {}, 1)
            tryCompare(view.model, "errorMessage", "No artifact with this revision.")
            verify(find(view, "artifactPlaceholder").visible)
            compare(find(view, "artifactPlaceholderTitle").text, "No artifact available")
            verify(find(view, "artifactError").visible)
            compare(find(view, "artifactError").text, "No artifact with this revision.")
        }

        function test_aBuildWithoutContentShowsTheBuildingPlaceholder() {
            var view = open([], {}, 1)
            tryCompare(view.model, "hasSelectedRevision", false)
            compare(find(view, "artifactPlaceholderTitle").text, "No artifact available")
            verify(!find(view, "artifactLoading").visible)
            Probe.push(JSON.stringify({"type": "executions.updated",
                                       "snapshot": {"executions": [run(1, "pending", "2026-12-01T10:01:00Z")]}}))
            tryCompare(find(view, "artifactPlaceholderTitle"), "text", "Building the artifact\u2026")
        }
    }
}
