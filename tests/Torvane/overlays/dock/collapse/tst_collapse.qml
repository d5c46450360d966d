import QtQuick
import QtTest
import Torvane.Kit
import Torvane.Overlays
import CollapseTest

// A card wearing the collapse as the pointer card does, on a clock that moves only when told:
// what each layer shows through a plain collapse and one onto a button, keys, an inactive card,
// the button's symbol, a reset, and a picture of the pointer card halfway into its run button.
Rectangle {
    id: root
    width: 480
    height: 360
    // A desktop's mid tone, so that the dark and the light parts of the dot both show.
    color: "#6b7b8c"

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

        function test_pictureOfTheCollapseHalfway_data() {
            return [{tag: "onto the run button", name: "collapse", onto: true},
                    {tag: "plain", name: "collapse-plain", onto: false}]
        }
        function test_pictureOfTheCollapseHalfway(data) {
            const card = wear(detailCard, {})
            waitForRendering(card)
            const button = findChild(card, "runButton")
            const b = button.mapToGlobal(0, 0)
            const c = card.mapToGlobal(0, 0)
            if (data.onto)
                grabImage(root).save(Probe.screenshot(data.name + "-start"))
            Probe.run("card", frame(card), data.onto ? Qt.rect(b.x, b.y, 28, 28)
                                                     : Qt.rect(0, 0, 0, 0))
            // Halfway in time (0.24 s of 0.48 s): onto the button, short of its dot stage at
            // 0.2976 s, the content gone and the shape the button's tinted circle with its
            // symbol; plain, short of the dot at 0.264 s, the shape nearly sprung into it.
            Probe.advance(240)
            waitForRendering(card)
            grabImage(root).save(Probe.screenshot(data.name + "-halfway"))
            const look = card.look
            const centre = data.onto ? Qt.point(b.x - c.x + 14, b.y - c.y + 14)
                                     : Qt.point(card.width / 2, card.height / 2)
            fuzzyCompare(look.shape.x + look.shape.width / 2, centre.x, 1.5)
            fuzzyCompare(look.shape.y + look.shape.height / 2, centre.y, 1.5)
            // The spring (response 0.2976 s onto the button, 0.48 s plain) is most of the way in.
            if (data.onto)
                fuzzyCompare(look.shape.width, 28, 3)
            else
                verify(look.shape.width < 60, "the shape is still " + look.shape.width + " wide")
            compare(part(card, "collapseSymbol").visible, data.onto)
            compare(part(card, "collapseDot").visible, false)
            Probe.advance(240)
            waitForRendering(card)
            grabImage(root).save(Probe.screenshot(data.name + "-end"))
            compare(part(card, "collapseDot").visible, !data.onto)
        }
    }
}
