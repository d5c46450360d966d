import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Chat
import ChatTest

// The composer as its owner embeds it: the owner keeps the files and sends through the chat
// model; a drop zone over the whole screen hands dropped files to the composer.
Item {
    id: screen
    width: 640
    height: 400

    property int sends: 0
    property bool sendThroughHost: false

    ComposerAttachmentList { id: files }
    ComposerDrop { id: dropLink }

    ChatComposer {
        id: composer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        placeholder: "Reply"
        attachments: files
        drop: dropLink
        onSend: {
            screen.sends += 1
            if (screen.sendThroughHost) {
                Probe.send(text, files.paths())
                text = ""
                files.clear()
            }
        }
    }

    ComposerDropZone {
        id: zone
        anchors.fill: parent
        drop: dropLink
        reduceMotion: true
    }

    Component {
        id: sentStrip
        ComposerAttachmentStrip {
            tileSize: 72
            attachments: ComposerAttachmentList {}
        }
    }

    Component {
        id: bareComposer
        ChatComposer { placeholder: "Answer" }
    }

    TestCase {
        name: "Composer"
        when: windowShown

        function find(name, from) {
            return findChild(from || composer, name)
        }

        function init() {
            composer.text = ""
            composer.isSending = false
            composer.locked = false
            composer.allowsEmpty = false
            files.clear()
            screen.sends = 0
            screen.sendThroughHost = false
            composer.focusEditor()
        }

        function test_sendButtonFollowsTheSendRule_data() {
            return [
                { tag: "empty", text: "", files: 0, sending: false, allows: false, can: false },
                { tag: "white space", text: "  \n ", files: 0, sending: false, allows: false,
                  can: false },
                { tag: "text", text: "hi", files: 0, sending: false, allows: false, can: true },
                { tag: "white space and a file", text: " ", files: 1, sending: false,
                  allows: false, can: true },
                { tag: "sending", text: "hi", files: 0, sending: true, allows: false,
                  can: false },
                { tag: "empty allowed", text: "", files: 0, sending: false, allows: true,
                  can: true },
            ]
        }
        function test_sendButtonFollowsTheSendRule(data) {
            composer.text = data.text
            composer.isSending = data.sending
            composer.allowsEmpty = data.allows
            for (let i = 0; i < data.files; ++i)
                composer.add([Probe.makeFile("f" + i + ".txt", 3)])
            const button = find("composerSendButton")
            compare(button.enabled, data.can)
            compare(button.Accessible.name, "Send message")
            mouseClick(button)
            compare(screen.sends, data.can ? 1 : 0)
        }

        function test_returnSendsAndShiftReturnBreaksTheLine() {
            const editor = find("composerEditor")
            verify(editor.activeFocus)
            keyClick("h")
            keyClick("i")
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            compare(composer.text, "hi\n")
            compare(screen.sends, 0)
            keyClick(Qt.Key_Return)
            compare(screen.sends, 1)
            compare(composer.text, "hi\n", "the owner clears the text, not the composer")
            composer.text = "  "
            keyClick(Qt.Key_Return)
            compare(screen.sends, 1)
            compare(composer.text, "  ", "Return never inserts a line break")
        }

        function test_lockedShowsTheTextAndDisablesTheAddButton() {
            composer.text = "kept"
            composer.locked = true
            const editor = find("composerEditor")
            verify(editor.readOnly)
            verify(!find("composerAddButton").enabled)
            verify(find("composerSendButton").enabled, "a locked composer still sends")
            keyClick(Qt.Key_Return)
            compare(screen.sends, 0)
            compare(composer.text, "kept")
        }

        function test_filesOverTheLimitAreRefusedWithTheirText() {
            const limit = 41943040
            compare(find("composerRefusal"), null, "no refusal is made before a file is refused")
            const bare = composer.implicitHeight
            composer.add([Probe.makeFile("ok.bin", limit), Probe.makeFile("big.bin", limit + 1)])
            compare(files.count, 1)
            const refusal = find("composerRefusal")
            verify(refusal.visible)
            compare(refusal.text, "\u201Cbig.bin\u201D is over 40 MB, so it can\u2019t be sent.")
            composer.text = "x"
            mouseClick(find("composerSendButton"))
            // The Loader lets it go at the next turn.
            tryVerify(() => find("composerRefusal") === null, 5000, "a send clears the refusal")
            files.clear()
            tryCompare(composer, "implicitHeight", bare, 5000, "the refusal's room goes with it")

            // A later refusal shows its own file's name.
            composer.add([Probe.makeFile("huge.bin", limit + 2)])
            compare(find("composerRefusal").text,
                    "\u201Chuge.bin\u201D is over 40 MB, so it can\u2019t be sent.")
            tryVerify(() => composer.implicitHeight > bare, 5000, "the refusal takes its room")
        }

        function test_tilesShowTheFilesAndTheirRemoveButtonsWork() {
            const image = Probe.makeImage("photo.png")
            compare(find("composerStrip"), null, "no tiles are made before a file is added")
            composer.add([image, Probe.makeFile("notes.txt", 2048)])
            const strip = find("composerStrip")
            verify(strip.visible)
            compare(strip.height, 56 + 8, "one row of tiles under its padding")
            const list = find("attachmentTiles")
            tryCompare(list, "count", 2)
            tryVerify(() => list.itemAtIndex(1) !== null)
            const first = list.itemAtIndex(0)
            compare(first.Accessible.name, "photo.png")
            verify(first.imageTile)
            tryVerify(() => findChild(first, "tileThumbnail").loaded, 5000,
                      "the thumbnail arrives from the worker")
            const second = list.itemAtIndex(1)
            verify(!second.imageTile)
            compare(second.Accessible.name, "notes.txt")
            const remove = findChild(second, "tileRemove")
            compare(remove.Accessible.name, "Remove notes.txt")
            remove.Accessible.pressAction()
            compare(files.count, 1)
            compare(files.paths(), [image])
            findChild(list.itemAtIndex(0), "tileRemove").Accessible.pressAction()
            compare(files.count, 0)
            tryVerify(() => find("composerStrip") === null, 5000,
                      "the strip goes with the last file")
        }

        // A file tile shows the desktop's icon for the file's type, found through the type's
        // own icon or its generic one; generic data for a type the theme draws nothing for.
        function test_fileTilesShowTheDesktopsIconForTheirType_data() {
            return [
                {tag: "text", name: "notes.txt", size: 20, icon: "text-x-generic"},
                {tag: "spreadsheet", name: "budget.ods", size: 0, icon: "x-office-spreadsheet"},
                {tag: "document", name: "paper.pdf", size: 0, icon: "x-office-document"},
                {tag: "unknown", name: "blob.zzqq", size: 64, icon: "application-x-generic"},
            ]
        }
        function test_fileTilesShowTheDesktopsIconForTheirType(data) {
            composer.add([Probe.makeFile(data.name, data.size)])
            const list = find("attachmentTiles")
            tryCompare(list, "count", 1)
            tryVerify(() => list.itemAtIndex(0) !== null)
            const icon = findChild(list.itemAtIndex(0), "tileIcon")
            compare(icon.name, data.icon)
            tryCompare(icon, "status", Image.Ready)
            compare(icon.width, 32)
        }

        function test_pasteOfAnImageBecomesATileAndTextPastesAsText() {
            Probe.copyImage(false)
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(files.count, 1)
            verify(files.paths()[0].indexOf("Pasted image ") > 0)
            compare(composer.text, "")
            // Shift+Insert is the same paste.
            keyClick(Qt.Key_Insert, Qt.ShiftModifier)
            compare(files.count, 2, "Shift+Insert pastes the image as a tile too")
            compare(composer.text, "")

            Probe.copyImage(true)
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(files.count, 2, "text with an image pastes as text")
            compare(composer.text, "caption")
        }

        function test_aDropOfTwoFilesBecomesTwoTiles() {
            const a = Probe.makeFile("a.txt", 5)
            const b = Probe.makeImage("b.png")
            verify(Probe.dropOn(zone, [a, b]))
            compare(files.paths(), [a, b])
            verify(!zone.targeted, "the overlay goes once the drop is taken")
        }

        function test_dropsTheZoneRefuses_data() {
            return [
                { tag: "a folder alone", folder: true, remote: false },
                { tag: "a remote address", folder: false, remote: true },
            ]
        }
        function test_dropsTheZoneRefuses(data) {
            const path = data.remote ? "https://example.invalid/a.png"
                                     : Probe.makeFile("x", 0).replace(/\/x$/, "")
            verify(!Probe.dropOn(zone, [path]))
            compare(files.count, 0)
            verify(!zone.targeted)
        }

        function test_theOverlayShowsWhileAnAcceptedDragHovers() {
            const a = Probe.makeFile("c.txt", 1)
            const overlay = findChild(zone, "dropOverlay")
            const content = findChild(zone, "dropOverlayContent")
            compare(content.item, null, "nothing of it is made before a drag")
            verify(Probe.dragOver(zone, [a]))
            verify(zone.targeted)
            verify(overlay.visible)
            verify(content.item !== null, "its frame and texts are there while it shows")
            Probe.dragAway(zone)
            verify(!zone.targeted)
            verify(!overlay.visible)
            compare(content.item, null, "and go with it")
            zone.enabled = false
            verify(!Probe.dragOver(zone, [a]), "a disabled zone offers nothing")
            verify(!zone.targeted)
            zone.enabled = true
        }

        function test_autofocusAndEachNewFocusRequestFocusTheEditor() {
            // Made with a request already pending and no autofocus: that request does not count.
            const quiet = createTemporaryObject(bareComposer, screen,
                                                { width: 300, focusRequest: "r0" })
            wait(0)
            verify(!findChild(quiet, "composerEditor").activeFocus)
            verify(find("composerEditor").activeFocus)

            const eager = createTemporaryObject(bareComposer, screen,
                                                { width: 300, autofocus: true })
            tryVerify(() => findChild(eager, "composerEditor").activeFocus)

            // Each new id takes the focus back; going back to none does not.
            for (const id of ["r1", "r2"]) {
                composer.focusEditor()
                quiet.focusRequest = id
                verify(findChild(quiet, "composerEditor").activeFocus, id)
            }
            composer.focusEditor()
            quiet.focusRequest = ""
            verify(find("composerEditor").activeFocus)
        }

        function test_anEmptyComposerTypesItsExamplesInPlaceOfThePlaceholder() {
            compare(find("composerExamples"), null, "a composer without examples has none made")
            const typing = createTemporaryObject(bareComposer, screen,
                                                 { width: 300, examples: ["Plan my week"] })
            const examples = findChild(typing, "composerExamples")
            verify(examples.visible)
            verify(!findChild(typing, "composerPlaceholder").visible)
            tryVerify(() => examples.typed.length > 0)
            verify("Plan my week".startsWith(examples.typed))
            typing.text = "mine"
            verify(!examples.visible, "written text hides the examples")
            typing.text = ""
            compare(examples.typed, "", "they start over from the first")
            typing.examples = []
            verify(findChild(typing, "composerPlaceholder").visible)
            tryVerify(() => findChild(typing, "composerExamples") === null, 5000,
                      "no examples, none made")
        }

        function test_sentFilesWrapIntoRowsAndOpenTheirPreviewAndMenu() {
            const images = [Probe.makeImage("one.png"), Probe.makeImage("two.png"),
                            Probe.makeImage("three.png")]
            const missing = images[0].replace("one.png", "missing.txt")
            const strip = createTemporaryObject(sentStrip, screen, { width: 160 })
            strip.attachments.show(images.concat([missing]))
            const rows = findChild(strip, "attachmentRows")
            // Images 72 wide with 8 between: two fit in 160 and the third wraps; the gone file's
            // tile, wider than what is left, starts a row of its own.
            tryVerify(() => rows.implicitHeight === 3 * 72 + 2 * 8)
            const tiles = []
            for (let i = 0; i < rows.children.length; ++i)
                if (rows.children[i].fileName !== undefined)
                    tiles.push(rows.children[i])
            compare(tiles.map(t => [t.x, t.y]), [[0, 0], [80, 0], [0, 80], [0, 160]])
            compare(tiles[0].width, 72)
            verify(tiles[3].width > 80 && tiles[3].width <= 160)
            verify(!findChild(tiles[0], "tileRemove").visible, "a sent file has no remove button")

            // A click opens the preview at the file; the gone file takes no click and no menu.
            mouseClick(tiles[3])
            compare(strip.preview.previewing, "")
            mouseClick(tiles[3], 10, 10, Qt.RightButton)
            verify(!findChild(tiles[3], "tileMenu").opened)
            mouseClick(tiles[1])
            compare(strip.preview.previewing, images[1])
            compare(strip.preview.count, 3, "the preview lists only the files that exist")
            strip.preview.step(1)
            compare(strip.preview.previewing, images[2])
            strip.preview.close()

            mouseClick(tiles[0], 10, 10, Qt.RightButton)
            const menu = findChild(tiles[0], "tileMenu")
            tryVerify(() => menu.opened)
            compare([menu.itemAt(0).text, menu.itemAt(1).text], ["Open", "Show in File Manager"])
            menu.close()
        }

        function test_aComposerWithoutFilesOffersNoneOfThem() {
            const bare = createTemporaryObject(bareComposer, screen, { width: 400 })
            verify(!findChild(bare, "composerAddButton").visible)
            compare(findChild(bare, "composerStrip"), null)
            bare.add([Probe.makeFile("y.txt", 1)])
            compare(bare.refused, "")
        }

        function test_pasteAndDropAreSentThroughTheHostWithTheirUploads() {
            screen.sendThroughHost = true
            Probe.copyImage(false)
            keyClick(Qt.Key_V, Qt.ControlModifier)
            const a = Probe.makeFile("report.txt", 11)
            const b = Probe.makeFile("data.csv", 7)
            verify(Probe.dropOn(zone, [a, b]))
            compare(files.count, 3)
            keyClick("s")
            keyClick("e")
            keyClick("e")
            keyClick(Qt.Key_Return)
            compare(screen.sends, 1)
            compare(files.count, 0)
            tryVerify(() => Probe.sendDone(), 20000)
            verify(Probe.sendAccepted())
            compare(Probe.received("appFolder.add"), 3)
            const text = Probe.lastSentText()
            const paths = Probe.attachmentPaths(text)
            compare(paths.length, 3)
            verify(text.startsWith("see\n"))
            compare(Probe.copiedBytes(paths[1]), 11)
            compare(Probe.copiedBytes(paths[2]), 7)
            verify(Probe.copiedBytes(paths[0]) > 0, "the pasted image was uploaded")
        }
    }
}
