import QtQuick

// A card with text items where the peek's composer field must be told from the others: a field
// higher up, two in the bottom row (the left one is the composer), a lower one that is hidden,
// one inside a hidden row and one that is read-only.
Item {
    id: card
    property QtObject peek
    width: 500
    height: 200

    TextInput { objectName: "upper"; x: 10; y: 20; width: 200; height: 20 }
    TextInput { objectName: "bottomRight"; x: 300; y: 150; width: 100; height: 20 }
    // 5 px higher than its neighbour: the same row.
    TextEdit { objectName: "bottomLeft"; x: 40; y: 145; width: 100; height: 20 }
    TextInput { objectName: "hidden"; x: 0; y: 180; width: 100; height: 20; visible: false }
    Item {
        visible: false
        TextInput { objectName: "insideHidden"; x: 0; y: 180; width: 100; height: 20 }
    }
    TextInput { objectName: "readOnly"; x: 0; y: 180; width: 100; height: 20; readOnly: true }
}
