import QtQuick
import Torvane.Kit
import Torvane.Onboarding.Demos

// A bank's summary card with fixed sample figures: the balance, a card line and three
// transactions. The samples are drawn as stored.
Column {
    id: bank

    padding: 10
    spacing: 4

    Text {
        text: "Available balance"
        textFormat: Text.PlainText
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: DemoKit.tinySize
    }
    Text {
        text: "$4,218.06"
        textFormat: Text.PlainText
        color: Theme.foreground
        font.family: Theme.fontFamily
        font.pixelSize: DemoKit.balanceSize
        font.weight: Font.DemiBold
    }
    Text {
        text: DemoKit.bankCardLine
        textFormat: Text.PlainText
        color: Theme.secondary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.footnote
    }
    Item {
        width: bank.width - 2 * bank.padding
        height: 9
        Rectangle {
            y: 4
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }
    Repeater {
        model: DemoKit.bankTransactions
        Item {
            width: bank.width - 2 * bank.padding
            height: Math.max(label.implicitHeight, amount.implicitHeight)
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.label
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnote
            }
            Text {
                id: amount
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.amount
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.footnote
            }
        }
    }
}
