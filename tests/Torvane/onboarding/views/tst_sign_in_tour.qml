import QtQuick
import QtQuick.Controls
import QtTest
import Torvane.Onboarding
import Torvane.Onboarding.Demos
import Torvane.Kit
import Torvane.Overlays
import OnboardingTest

// The sign-in tour's layers over a screen of controls, its script on the probe's hand-moved
// timers (its glides and fades run in real time): what each layer draws where, the pointer that
// passes through all but an open card, nothing of it on the accessibility tree, reduced motion,
// and the ring and the glyph on their own.
Item {
    id: top
    width: 1000
    height: 700

    TestCase {
        id: testCase
        name: "SignInTour"
        when: windowShown

        readonly property real s: 1.18
        readonly property var tourTexts: ["I'M TORVANE", "Hi! I'm Torvane", "I look at what",
            "Sign in to begin", "Click on the Sign in", "Drag overlay", "SIGN IN TO BEGIN"]

        Component {
            id: screenComponent
            Item {
                id: screen
                width: 1000
                height: 700
                property int signIns: 0
                property int underCard: 0
                readonly property Item tour: tourItem
                Button {
                    objectName: "signIn"
                    text: "Sign in with Google"
                    x: 400; y: 630; width: 200; height: 40
                    onClicked: screen.signIns++
                }
                // Where the first beat's card opens.
                Button {
                    objectName: "underCard"
                    text: "Under the card"
                    x: 120; y: 200; width: 120; height: 30
                    onClicked: screen.underCard++
                }
                SignInTour {
                    id: tourItem
                    anchors.fill: parent
                    topClearance: 97.2
                    timers: Probe.tourTimers()
                }
            }
        }
        Component {
            id: sessionTourComponent
            SignInTour {
                width: 1000
                height: 700
            }
        }
        Component {
            id: ringComponent
            ClickRing { size: 30 * 1.18 }
        }
        Component {
            id: glyphComponent
            ClickGlyph {}
        }

        function init() {
            Probe.setReduceMotion(false)
            Probe.resetTour()
        }
        function cleanup() {
            Probe.setReduceMotion(false)
        }
        function make() {
            const screen = createTemporaryObject(screenComponent, top)
            verify(screen)
            // The script starts once the screen has come.
            tryVerify(() => screen.tour.script.running)
            return screen
        }
        // Moves the script to `seconds` after it started, from `from`.
        function advance(from, to) {
            Probe.advanceTour(Math.round((to - from) * 1000))
            return to
        }
        function hasTourText(names) {
            return names.filter(n => tourTexts.some(t => n.indexOf(t) >= 0))
        }

        function test_theLayersDrawWhereTheScriptSays() {
            const screen = make()
            const tour = screen.tour
            const script = tour.script
            const pointer = findChild(tour, "tourPointer")
            const label = findChild(tour, "tourLabel")
            const card = findChild(tour, "tourCard")
            const glyph = findChild(tour, "tourClickGlyph")
            verify(!pointer.visible)
            let t = advance(0, 0.2)
            verify(pointer.visible)
            fuzzyCompare(pointer.width, 12 * s, 1e-6)
            fuzzyCompare(pointer.height, 16 * s, 1e-6)
            // The arrow is one picture that each step of a glide places, not shapes filled anew.
            const arrow = findChild(pointer, "tourPointerPicture")
            verify(arrow.layer.enabled)
            verify(arrow.x <= -1.5 * s && arrow.width >= pointer.width + 3 * s,
                   "the picture holds the arrow's outline and shadow")
            tryCompare(tour, "pointerX", script.cursorX, 3000)

            t = advance(t, 0.7)
            tryVerify(() => label.opacity > 0.99, 3000)
            compare(label.caption, "HI! I'M TORVANE")
            const stop = script.stopPointOf(0)
            tryCompare(tour, "pointerX", stop.x, 3000)
            tryCompare(tour, "pointerY", stop.y, 3000)
            fuzzyCompare(label.x, stop.x + 8 * s, 1e-6)
            fuzzyCompare(label.y, stop.y + 8 * s, 1e-6)

            t = advance(t, 2.15)
            verify(script.isPressed)
            const ring = findChild(tour, "tourClickRing")
            verify(ring)
            fuzzyCompare(ring.width, 30 * s, 1e-6)
            fuzzyCompare(ring.x + ring.width / 2, stop.x, 1e-6)
            fuzzyCompare(ring.y + ring.height / 2, stop.y, 1e-6)
            t = advance(t, 2.19)
            verify(glyph.visible)
            fuzzyCompare(glyph.width, 28 * s, 1e-6)
            fuzzyCompare(glyph.x, stop.x - 14 * s, 1e-6)
            fuzzyCompare(glyph.y, stop.y - 15 * s - 4 - 28 * s, 1e-6)
            // The badge's picture, made at this first click, is scaled to the badge's size.
            const badge = findChild(glyph, "clickGlyphPicture")
            verify(badge, "the click's badge is drawn")
            fuzzyCompare(badge.scale, 28 * s / 24, 1e-9)
            compare(badge.gesture, PointerKind.gesture)

            // The card is made as it first opens: no part of it before.
            compare(findChild(card, "tourCardFace"), null)
            compare(findChild(tour, "interactionDetailOverlay"), null)
            compare(findChild(tour, "tourImprint0"), null)
            // While the card fades in it is drawn from one picture, blended at its opacity.
            while (t < 2.9 && !(card.visible && card.opacity < 0.99))
                t = advance(t, t + 0.02)
            verify(card.visible && card.opacity < 0.99, "the card fades in")
            const face = findChild(card, "tourCardFace")
            verify(face.layer.enabled, "the fading card is drawn from a picture")
            t = advance(t, 2.9)
            verify(card.opacity > 0.99)
            verify(!face.layer.enabled, "the open card is drawn live")
            compare(card.x, script.panelOrigin.x)
            compare(card.y, script.panelOrigin.y)
            fuzzyCompare(card.x, stop.x + 8 * s, 1e-6)
            fuzzyCompare(card.width, 348, 0.01)
            const detail = findChild(card, "interactionDetailOverlay")
            compare(detail.title, "Hi! I'm Torvane.")
            compare(detail.surfaceTint, Qt.rgba(0, 0, 0, 0.35))
            // The tint is drawn as one opaque surface: nothing translucent lies over the whole
            // card, which the software renderer would blend again at each repaint.
            for (let i = 0; i < detail.children.length; ++i) {
                const layer = detail.children[i]
                if (layer.visible && layer.color !== undefined && layer.radius !== undefined
                        && layer.width >= detail.width && layer.height >= detail.height)
                    verify(layer.color.a === 0 || layer.color.a === 1,
                           "a translucent layer over the whole card: " + layer)
            }
            const surface = findChild(detail, "overlayCardSurface")
            compare(surface.color, Qt.tint(Theme.background, Qt.rgba(0, 0, 0, 0.35)))
            compare(surface.color.a, 1)
            verify(detail.isDraggable)
            // Made after the tour raised the overlay text scale, the card is drawn at it.
            compare(OverlayTypography.scale, 1.18)
            compare(findChild(detail, "overlayTitle").font.pixelSize,
                    OverlayCards.titleFont(1, OverlayTypography.revision).pixelSize)
            verify(!label.visible, "the label left as the card came")
            tryVerify(() => findChild(tour, "tourClickRing") === null, 1000)

            t = advance(t, 3.6)
            tryVerify(() => !glyph.visible, 2000)

            t = advance(t, 6.8)
            const imprint = findChild(tour, "tourImprint0")
            tryVerify(() => card.height > 100, 2000)
            compare(imprint.opacity, 1)
            compare(findChild(imprint, "overlayTitle").font.pixelSize,
                    findChild(detail, "overlayTitle").font.pixelSize)
            fuzzyCompare(imprint.x, stop.x + 8 * s + 3, 1e-6)
            verify(imprint.y >= stop.y + 8 * s + 3 && imprint.y < stop.y + 8 * s + 3.5)
            tryVerify(() => !card.visible, 2000)

            // The second beat plays with the first imprint still there; its own imprint is made
            // only when it prints.
            t = advance(t, 10.4)
            compare(script.openBeat, 1)
            compare(findChild(tour, "tourImprint0").opacity, 1)
            compare(findChild(tour, "tourImprint1"), null)
        }

        // Each beat's imprint is made when it is first printed; the loop's end clears the prints
        // in a fade and the next loop prints the same ones again.
        function test_eachImprintIsMadeWhenFirstPrintedAndKeptForTheNextLoop() {
            const screen = make()
            const tour = screen.tour
            let t = advance(0, 6.8)
            const first = findChild(tour, "tourImprint0")
            verify(first)
            compare(first.opacity, 1)
            compare(findChild(tour, "tourImprint1"), null)
            t = advance(t, 14.3)
            const second = findChild(tour, "tourImprint1")
            verify(second)
            compare(second.opacity, 1)

            t = advance(t, 17.3)
            compare(tour.script.imprints, [])
            verify(first.visible && second.visible, "the prints fade, not vanish")
            tryVerify(() => !first.visible && !second.visible, 3000)
            t = advance(t, 24.3)
            compare(tour.script.imprints, [0])
            compare(findChild(tour, "tourImprint0"), first)
            compare(first.opacity, 1)
            compare(second.opacity, 0)
        }

        function test_thePointerReachesTheControlsButOverAnOpenCard() {
            const screen = make()
            const card = findChild(screen.tour, "tourCard")
            const signIn = findChild(screen, "signIn")
            const underCard = findChild(screen, "underCard")
            mouseClick(signIn)
            mouseClick(underCard)
            compare(screen.signIns, 1)
            compare(screen.underCard, 1)

            let t = advance(0, 2.9)
            verify(card.visible)
            tryVerify(() => card.height > 100, 2000)
            const inside = underCard.mapToItem(card, underCard.width / 2, underCard.height / 2)
            verify(inside.x > 0 && inside.y > 0 && inside.x < card.width && inside.y < card.height,
                   "the button lies under the card")
            mouseClick(underCard)
            compare(screen.underCard, 1, "the open card takes the click")
            mouseClick(signIn)
            compare(screen.signIns, 2)

            // Its imprint lets the pointer through.
            t = advance(t, 6.8)
            tryVerify(() => !card.visible, 2000)
            mouseClick(underCard)
            compare(screen.underCard, 2)
        }

        function test_nothingOfTheTourIsOnTheAccessibilityTree() {
            const screen = make()
            let t = 0
            for (const moment of [0.9, 2.9, 6.9, 10.5, 14.5, 17.6]) {
                t = advance(t, moment)
                wait(50)
                compare(Probe.accessibleParts(screen.tour), [], "at " + moment + " s")
            }
            verify(findChild(screen.tour, "tourImprint1").opacity > 0)
        }

        function test_reducedMotionLeavesItBlankAndTheControlsUsable() {
            Probe.setReduceMotion(true)
            const screen = make()
            const tour = screen.tour
            compare(OverlayTypography.scale, 1.18)
            advance(0, 20)
            wait(50)
            verify(!findChild(tour, "tourPointer").visible)
            verify(!findChild(tour, "tourLabel").visible)
            verify(!findChild(tour, "tourCard").visible)
            compare(findChild(tour, "tourCardFace"), null, "a card that never opens is never made")
            verify(!findChild(tour, "tourClickGlyph").visible)
            compare(findChild(tour, "tourClickRing"), null)
            mouseClick(findChild(screen, "underCard"))
            compare(screen.underCard, 1)
        }

        function test_withoutTimersItWaitsOnTheSessionsContinuousClock() {
            Probe.start()
            const tour = createTemporaryObject(sessionTourComponent, top, {session: Probe.session})
            tryVerify(() => tour.script.running)
            const pointer = findChild(tour, "tourPointer")
            verify(!pointer.visible)
            Probe.advance(200)
            verify(pointer.visible, "the pointer shows after 0.2 s of the session's clock")
            tour.destroy()
            Probe.stop()
        }

        function test_theRingSpreadsAndFadesOnce() {
            const ring = createTemporaryObject(ringComponent, top)
            verify(ring.isExpanded)
            fuzzyCompare(ring.width, 30 * s, 1e-6)
            verify(ring.scale < 1)
            tryCompare(ring, "progress", 1, 2000)
            compare(ring.scale, 1)
            compare(ring.opacity, 0)
        }

        function test_theGlyphScalesItsPictureBySizeOver24() {
            const glyph = createTemporaryObject(glyphComponent, top, {size: 24})
            compare(findChild(glyph, "clickGlyphPicture").scale, 1)
            glyph.size = 28 * s
            fuzzyCompare(findChild(glyph, "clickGlyphPicture").scale, 28 * s / 24, 1e-9)
            fuzzyCompare(findChild(glyph, "clickGlyphPicture").scale, 1.38, 0.01)
            glyph.gesture = "twoFingerClick"
            compare(findChild(glyph, "clickGlyphPicture").gesture, "twoFingerClick")
        }
}
}
