#pragma once
// The Qt Quick side of the transcript list: it shows the rows that its layout engine
// (MessageListLayout) places, creating a row from the delegate (or the header or footer
// component) when it becomes visible and letting it go when it leaves, hands every row its
// width and reports the height the row's content takes. A row's delegate may declare any of
// these required properties: `index` (its index among the model's rows), `cell` (its
// MessageCellState), `listView` (this view) and one per role of the model; a change of a row's
// data reaches its loaded delegate in place, so delegates keep their state.
//
// GUI thread only.

#include "Torvane/messages/MessageListLayout.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace torvane::messages {

class MessageCellState;
class MessageListScroll;

class MessageListView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The role that holds each row's string identity.
    Q_PROPERTY(QString idRole READ idRole WRITE setIdRole NOTIFY idRoleChanged)
    Q_PROPERTY(QQmlComponent* delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    Q_PROPERTY(QQmlComponent* header READ header WRITE setHeader NOTIFY headerChanged)
    Q_PROPERTY(QQmlComponent* footer READ footer WRITE setFooter NOTIFY footerChanged)
    // Read when the list is made; the list makes its own when none is given.
    Q_PROPERTY(torvane::messages::MessageListScroll* scroll READ scroll WRITE setScroll NOTIFY
                   scrollChanged)
    Q_PROPERTY(QStringList stickyRows READ stickyRows WRITE setStickyRows NOTIFY stickyRowsChanged)
    // Read when the list is made.
    Q_PROPERTY(qreal estimatedRowHeight READ estimatedRowHeight WRITE setEstimatedRowHeight NOTIFY
                   estimatedRowHeightChanged)
    Q_PROPERTY(bool animatesArrivals READ animatesArrivals WRITE setAnimatesArrivals NOTIFY
                   animatesArrivalsChanged)
    // New rows fade in without sliding.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(qreal contentY READ contentY NOTIFY contentYChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)
    // The layout passes run so far, and the rows loaded now.
    Q_PROPERTY(int layoutPasses READ layoutPasses NOTIFY layoutPassed)
    Q_PROPERTY(int loadedRows READ loadedRows NOTIFY layoutPassed)
    // The times every row's identity was read anew from the model.
    Q_PROPERTY(int rowListings READ rowListings NOTIFY layoutPassed)

public:
    explicit MessageListView(QQuickItem* parent = nullptr);
    ~MessageListView() override;

    QAbstractItemModel* model() const { return model_; }
    void setModel(QAbstractItemModel* model);
    QString idRole() const { return idRole_; }
    void setIdRole(const QString& role);
    QQmlComponent* delegate() const { return delegate_; }
    void setDelegate(QQmlComponent* component);
    QQmlComponent* header() const { return header_; }
    void setHeader(QQmlComponent* component);
    QQmlComponent* footer() const { return footer_; }
    void setFooter(QQmlComponent* component);
    MessageListScroll* scroll() const;
    void setScroll(MessageListScroll* scroll);
    QStringList stickyRows() const { return stickyRows_; }
    void setStickyRows(const QStringList& rows);
    qreal estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(qreal height);
    bool animatesArrivals() const { return animatesArrivals_; }
    void setAnimatesArrivals(bool animates);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    qreal contentY() const;
    qreal contentHeight() const;
    int layoutPasses() const;
    int loadedRows() const { return static_cast<int>(cells_.size()); }
    int rowListings() const { return rowListings_; }

    // The user's own scrolling: a drag of the scroll bar from its press to its release, and
    // the place it moves the visible area to.
    Q_INVOKABLE void beginLiveScroll();
    Q_INVOKABLE void endLiveScroll();
    Q_INVOKABLE void userScroll(qreal contentY);
    // The loaded row item of an identity (a message row's key, "header" or "footer"), if any.
    Q_INVOKABLE QQuickItem* itemFor(const QString& key) const;
    // A row's place in the visible area (its top, from the visible area's top, and its height),
    // or null for a key the list does not hold.
    Q_INVOKABLE QVariant rowRect(const QString& key) const;

    MessageListLayout* layout() const { return layout_.get(); }

signals:
    void modelChanged();
    void idRoleChanged();
    void delegateChanged();
    void headerChanged();
    void footerChanged();
    void scrollChanged();
    void stickyRowsChanged();
    void estimatedRowHeightChanged();
    void animatesArrivalsChanged();
    void reduceMotionChanged();
    void contentYChanged();
    void contentHeightChanged();
    void layoutPassed();
    // The rows changed: a selection across them ends.
    void rowsChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Cell {
        MessageListID id;
        QQuickItem* container = nullptr;
        QQuickItem* item = nullptr;
        MessageCellState* state = nullptr;
        int modelRow = -1;
    };

    void makeLayout();
    void rebuild();
    void place();
    Cell* cellFor(const MessageListID& id);
    std::unique_ptr<Cell> makeCell(const MessageListID& id, int listRow);
    void destroyCell(std::unique_ptr<Cell> cell);
    void measure(Cell& cell);
    void startArrival(const MessageListID& id, double delay);
    int modelRowOf(int listRow) const;
    void connectModel();
    void onDataChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles);
    QVariantMap rowProperties(int modelRow) const;

    QPointer<QAbstractItemModel> model_;
    QString idRole_ = QStringLiteral("rowId");
    int idRoleNumber_ = -1;
    // How often every row's identity was read anew.
    int rowListings_ = 0;
    QPointer<QQmlComponent> delegate_;
    QPointer<QQmlComponent> header_;
    QPointer<QQmlComponent> footer_;
    QPointer<MessageListScroll> scroll_;
    MessageListScroll* ownScroll_ = nullptr;
    QStringList stickyRows_;
    qreal estimatedRowHeight_ = 100;
    bool animatesArrivals_ = false;
    bool reduceMotion_ = false;
    bool complete_ = false;
    std::unique_ptr<MessageListLayout> layout_;
    QQuickItem* content_ = nullptr;
    // The loaded rows, each in a block of its own that stays where it is as rows come and go.
    MessageListIDMap<std::unique_ptr<Cell>> cells_;
    QList<QMetaObject::Connection> modelConnections_;
    QElapsedTimer clock_;
    qreal lastContentY_ = 0;
    qreal lastContentHeight_ = 0;
};

} // namespace torvane::messages
