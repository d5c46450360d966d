#pragma once
// The gallery's models as QML reaches them (singleton `Gallery` of module RunsGallery).

#include "Torvane/runs/ArtifactModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionsModel.h"

#include <QObject>

namespace runs_gallery {

class GalleryModels : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::runs::ExecutionsModel* executions MEMBER executions CONSTANT)
    Q_PROPERTY(torvane::runs::BrowserModel* browser MEMBER browser CONSTANT)
    Q_PROPERTY(torvane::runs::ArtifactModel* artifact MEMBER artifact CONSTANT)

public:
    torvane::runs::ExecutionsModel* executions = nullptr;
    torvane::runs::BrowserModel* browser = nullptr;
    torvane::runs::ArtifactModel* artifact = nullptr;
};

} // namespace runs_gallery
