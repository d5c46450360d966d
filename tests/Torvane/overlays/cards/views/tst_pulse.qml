import QtQuick
import QtTest
import Torvane.Kit
import Torvane.Overlays

// The running circle: a filled circle pulsing over a circle, in the shared cycle.
Item {
    id: root
    width: 100
    height: 100

    Component {
        id: circleComponent
        RunningCircle {}
    }

    TestCase {
        name: "RunningCircle"
        when: windowShown

        function test_thePulseFadesInAndOutOverTheCircle() {
            const circle = createTemporaryObject(circleComponent, root)
            compare(circle.base, "circle")
            compare(circle.pulse, "circle.fill")
            verify(circle.implicitWidth > 0)
            if (MotionPreference.reduceMotion) {
                verify(!circle.pulsing)
                compare(findChild(circle, "pulseLayer").opacity, 0.5)
                return
            }
            verify(circle.pulsing)
            const layer = findChild(circle, "pulseLayer")
            // Within one cycle and its wait the pulse rises above its rest.
            tryVerify(() => layer.opacity > 0.1, 5000)
            circle.visible = false
            verify(!circle.pulsing)
        }
    }
}
