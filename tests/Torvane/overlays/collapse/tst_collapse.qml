import QtQuick
import QtTest
import Torvane.Messages
import Torvane.Overlays
import CollapseTest

// A card wearing the collapse as the pointer card does, on a clock that moves only when told:
// what each layer shows through a plain collapse and one onto a button, keys, an inactive card,
// the button's symbol, a reset, and a picture of the pointer card halfway into its run button.
Item {
    id: root
    width: 480
    height: 360

    // A plain 340 × 180 card.
    Component {
        id: plainCard
        CollapsesIntoDot {
            x: 40
            y: 40
            Rectangle {
                width: 340
                height: 180
                radius: 13
                color: Theme.background
                border.color: Theme.separator
            }
        }
    }
    // The pointer card's detail card with a 28 pt run button in its footer.
    Component {
        id: detailCard
        CollapsesIntoDot {
            x: 40
            y: 40
            InteractionDetailOverlay {
                title: "Reply to Dana"
                text: "Dana asked whether the launch notes are ready. Draft a short reply saying they go out tomorrow morning."
                footer: Item {
                    implicitHeight: 50.25
                    Rectangle {
                        objectName: "runButton"
                        x: parent.width - 40
                        y: 11
                        width: 28
                        height: 28
                        radius: 14
                        color: Theme.accent
                        SymbolImage {
                            anchors.centerIn: parent
                            name: "arrow.up"
                            pointSize: 13
                            color: Theme.onAccent
                        }
                    }
                }
            }
        }
    }

    TestCase {
        name: "CardCollapse"
        when: windowShown

        function init() { Probe.reset() }

        function wear(component, properties) {
            const base = {collapse: Probe.collapse(), timers: Probe.timers()}
            for (const k in properties)
                base[k] = properties[k]
            const made = createTemporaryObject(component, root, base)
            verify(made)
            return made
        }
        // The card's frame on screen, as a sender hands it to the hop.
        function frame(card) {
            const p = card.mapToGlobal(0, 0)
            return Qt.rect(p.x, p.y, card.width, card.height)
        }
        function part(card, name) { return findChild(card, name) }

        function test_plainCollapseShrinksIntoTheDot() {
            const card = wear(plainCard, {})
            const content = part(card, "collapseContent")
            const shape = part(card, "collapseShape")
            const dot = part(card, "collapseDot")
            verify(!shape.visible && !dot.visible)
            Probe.run("card", frame(card), Qt.rect(0, 0, 0, 0))
            verify(shape.visible)
            Probe.advance(240)
            fuzzyCompare(content.opacity, 0, 1e-6)
            verify(card.look.contentScale > 0.82, "its scale eases in over 0.288 s")
            verify(!dot.visible, "the dot waits 0.264 s")
            // The dot at the card's centre, over the shape that springs into it.
            Probe.advance(216)
            compare(card.look.contentScale, 0.82)
            verify(dot.visible)
            fuzzyCompare(dot.x + dot.width / 2, 170, 0.01)
            fuzzyCompare(dot.y + dot.height / 2, 90, 0.01)
            Probe.advance(24)
            verify(Probe.ended())
            fuzzyCompare(dot.opacity, 1, 1e-6)
            verify(!shape.visible)

            // Reset: the whole card at once.
            Probe.collapse().reset()
            compare(content.opacity, 1)
            compare(card.look.contentScale, 1)
            verify(!shape.visible && !dot.visible)
        }

        function test_aCardFollowsItsOwnKeyOrAny() {
            const own = wear(plainCard, {cardID: "a"})
            const other = wear(plainCard, {cardID: "b"})
            const any = wear(plainCard, {})
            Probe.run("a", frame(own), Qt.rect(0, 0, 0, 0))
            Probe.advance(480)
            compare(part(own, "collapseContent").opacity, 0)
            compare(part(any, "collapseContent").opacity, 0)
            compare(part(other, "collapseContent").opacity, 1)
            verify(!part(other, "collapseShape").visible)
            verify(!part(other, "collapseDot").visible)
        }

        function test_anInactiveCardOnlyScalesAndFades() {
            const card = wear(plainCard, {isActive: false})
            Probe.run("card", frame(card), Qt.rect(0, 0, 0, 0))
            Probe.advance(480)
            compare(part(card, "collapseContent").opacity, 0)
            compare(card.look.contentScale, 0.82)
            verify(!part(card, "collapseShape").visible)
            verify(!part(card, "collapseDot").visible)
        }

        function test_aButtonTargetShowsItsSymbol_data() {
            return [{tag: "default", symbol: undefined, shows: true},
                    {tag: "none", symbol: null, shows: false}]
        }
        function test_aButtonTargetShowsItsSymbol(data) {
            const card = data.symbol === undefined ? wear(plainCard, {})
                                                   : wear(plainCard, {symbol: data.symbol})
            const f = frame(card)
            Probe.run("card", f, Qt.rect(f.x + 300, f.y + 140, 28, 28))
            Probe.advance(100)
            const symbol = part(card, "collapseSymbol")
            compare(symbol.visible, data.shows)
            if (data.shows) {
                compare(symbol.name, "checkmark")
                fuzzyCompare(symbol.x + symbol.width / 2, 314, 0.01)
                fuzzyCompare(symbol.y + symbol.height / 2, 154, 0.01)
            }
            verify(part(card, "collapseTint").visible)
            verify(!part(card, "collapseDot").visible, "a button target has no running dot")
            Probe.advance(380)
            verify(!symbol.visible)
            fuzzyCompare(part(card, "collapseRing").opacity, 1, 1e-6)
        }

        function test_pictureOfTheCollapseHalfway() {
            const card = wear(detailCard, {})
            waitForRendering(card)
            const button = findChild(card, "runButton")
            const b = button.mapToGlobal(0, 0)
            const before = grabImage(root)
            before.save(Probe.screenshot("collapse-start"))
            Probe.run("card", frame(card), Qt.rect(b.x, b.y, 28, 28))
            // Halfway in time: past the first phase onto the button (0.2976 s is 62 %), the card's
            // content gone, the shape between the button's size and the dot's.
            Probe.advance(240)
            waitForRendering(card)
            const half = grabImage(root)
            half.save(Probe.screenshot("collapse-halfway"))
            // The shape sits on the run button's centre.
            const look = card.look
            const c = card.mapToGlobal(0, 0)
            fuzzyCompare(look.shape.x + look.shape.width / 2, b.x - c.x + 14, 1.5)
            fuzzyCompare(look.shape.y + look.shape.height / 2, b.y - c.y + 14, 1.5)
            Probe.advance(240)
            waitForRendering(card)
            grabImage(root).save(Probe.screenshot("collapse-end"))
        }
    }
}
