import QtQuick
import Torvane.Home
import Torvane.Overlays
import Torvane.Onboarding.Anchors

// The row of a card about a suggestion that has not run yet: the action bar with the
// instructions and the run button. While a suggestion other than the walkthrough's still waits
// for its access, only the result row with the thread button (and the card's dismissal) shows.
// A new suggestion starts a fresh bar.
Item {
    id: input

    required property HomeModel home
    // The suggestion's record.
    property var suggestion
    property OverlayEnvironment environment: null
    // A row of the card's own to show instead of the result row while the access is to come.
    property Component resultActions: null
    property real zoom: 1
    readonly property SuggestionOverlayInputState inputState: inputModel
    readonly property Item bar: keyed.count > 0 ? keyed.itemAt(0) : null

    signal openThread()
    signal submitted()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    SuggestionOverlayInputState {
        id: inputModel
        home: input.home
        suggestion: input.suggestion ? input.suggestion : ({})
        onSubmitted: input.submitted()
    }

    Column {
        id: column
        width: input.width

        Repeater {
            id: keyed
            model: inputModel.showsField ? [inputModel.suggestionId] : []
            delegate: ExpandableOverlayActions {
                width: column.width
                source: inputModel
                environment: input.environment
                zoom: input.zoom
                placeholder: "Anything to change before I start?"
                actionLabel: "Run suggestion"
                allowsEmpty: true
                isEnabled: inputModel.isEnabled
                isBusy: inputModel.isBusy
                submitAction: "run"
                proceedAnchor: input.environment && input.environment.walkthroughSurface !== ""
                               ? FirstSuggestionTargets.run(input.environment.walkthroughSurface)
                               : undefined
                onOpenThread: input.openThread()
            }
        }
        ResultOverlayActions {
            visible: !inputModel.showsField && input.resultActions === null
            width: column.width
            height: visible ? implicitHeight : 0
            environment: input.environment
            zoom: input.zoom
            openThreadAction: () => input.openThread()
        }
        Loader {
            active: !inputModel.showsField && input.resultActions !== null
            width: column.width
            sourceComponent: input.resultActions
        }
    }
}
