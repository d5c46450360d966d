#pragma once
// What the dock's rail view reads of the dock model, on each read: its corner, whether labels and
// the hide row show, the label column's width and the last row's gap and shift, the heights of
// the open panel and of the surface with and without the hide row on the placed screen, and each
// row's dismissal from its pill state. One `changed` signal tells the view that any of them may
// have changed; `revision` moves whenever a row's pill state may have. The view keeps none of
// them. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace torvane::overlays {

class AmbientDockModel;

class AmbientDockRailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        torvane::overlays::AmbientDockModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The corner the rail sits in.
    Q_PROPERTY(bool isLeft READ isLeft NOTIFY changed)
    Q_PROPERTY(bool isTop READ isTop NOTIFY changed)

    Q_PROPERTY(bool showsIconLabels READ showsIconLabels NOTIFY changed)
    Q_PROPERTY(bool showsHideRow READ showsHideRow NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(double labelFontSize READ labelFontSize NOTIFY changed)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY changed)
    Q_PROPERTY(double labelContentWidth READ labelContentWidth NOTIFY changed)
    Q_PROPERTY(double labelIconGap READ labelIconGap NOTIFY changed)
    Q_PROPERTY(double askInkShift READ askInkShift NOTIFY changed)
    Q_PROPERTY(double openPanelHeight READ openPanelHeight NOTIFY changed)
    // The rail's height on the placed screen without and with the hide row.
    Q_PROPERTY(double foldedDockHeight READ foldedDockHeight NOTIFY changed)
    Q_PROPERTY(double openDockHeight READ openDockHeight NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // The hide row's key hint and what it says to assistive technologies.
    Q_PROPERTY(QString hideShortcut READ hideShortcut CONSTANT)
    Q_PROPERTY(QString hideHint READ hideHint CONSTANT)

public:
    explicit AmbientDockRailState(QObject* parent = nullptr);

    // The double tap of Super shows and hides the dock: its key's symbol, twice.
    static QString hideShortcut();
    static QString hideHint();

    AmbientDockModel* model() const { return model_; }
    void setModel(AmbientDockModel* model);
    bool isLeft() const;
    bool isTop() const;

    bool showsIconLabels() const;
    bool showsHideRow() const;
    int itemCount() const;
    double labelFontSize() const;
    double rowHeight() const;
    double labelContentWidth() const;
    double labelIconGap() const;
    double askInkShift() const;
    double openPanelHeight() const;
    double foldedDockHeight() const;
    double openDockHeight() const;
    int revision() const { return revision_; }

    // The row's dismissal: {label: "Reject suggestion", "Hide activity" or "", enabled}; the
    // rejection is disabled while the suggestion is busy.
    Q_INVOKABLE QVariantMap dismissal(const QString& itemID) const;

signals:
    void modelChanged();
    void changed();
    void revisionChanged();

private:
    void bump();

    QPointer<AmbientDockModel> model_;
    int revision_ = 0;
    bool bumpScheduled_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::overlays
