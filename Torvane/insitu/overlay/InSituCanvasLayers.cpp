#include "Torvane/insitu/overlay/InSituCanvasLayers.h"

#include "Torvane/suggestions/JustInTimeModel.h"

#include <QPainter>
#include <QRadialGradient>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <set>

namespace torvane::insitu {

namespace {

constexpr std::chrono::milliseconds frame{16};

double easeOut(double t) {
    return 1 - (1 - t) * (1 - t);
}
double easeBoth(double t) {
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

} // namespace

// Three passes of a box blur of radius `r` along rows, then columns: near enough to a Gaussian
// for a soft glow, and done once per size. The four channels of a pixel are summed together, and
// the columns are swept a row at a time with a running sum for each, so that every pass reads
// the picture in memory order. A pass works only where its result can be other than clear: the
// rows and columns within `r` of a pixel that is not clear (a glow's picture has a clear margin
// around it). A sum is divided by looking its quotient up: a sum of one window is at most 255
// times its width.
void InSituCanvasLayers::boxBlur(QImage& image, int r) {
    if (r <= 0 || image.isNull()) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    const int span = 2 * r + 1;
    std::vector<std::uint8_t> quotient(static_cast<std::size_t>(255 * span + 1));
    for (std::size_t s = 0; s < quotient.size(); ++s) {
        quotient[s] = std::uint8_t(s / std::size_t(span));
    }
    const auto channel = [](std::uint32_t v, int c) { return int((v >> (c * 8)) & 0xff); };
    const auto pack = [&quotient](const std::array<int, 4>& sum) {
        std::uint32_t v = 0;
        for (int c = 0; c < 4; ++c) {
            v |= std::uint32_t(quotient[std::size_t(sum[std::size_t(c)])]) << (c * 8);
        }
        return v;
    };
    std::vector<std::uint32_t> line(static_cast<std::size_t>(w));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::vector<std::array<int, 4>> sums(static_cast<std::size_t>(w));
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(image.constBits() +
                                                      std::ptrdiff_t(y) * image.bytesPerLine());
    };
    // The box of the pixels that are not clear; none when all are.
    const auto shown = [&]() -> std::optional<QRect> {
        int left = w, right = -1, top = h, bottom = -1;
        for (int y = 0; y < h; ++y) {
            const auto* pixels = row(y);
            for (int x = 0; x < w; ++x) {
                if (pixels[x] != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0) {
            return std::nullopt;
        }
        return QRect(QPoint(left, top), QPoint(right, bottom));
    };
    for (int round = 0; round < 3; ++round) {
        // Rows: a pixel further than `r` from every pixel that is not clear stays clear.
        const auto before = shown();
        if (!before) {
            return;
        }
        const int fromX = std::max(before->left() - r, 0);
        const int toX = std::min(before->right() + r, w - 1);
        for (int y = before->top(); y <= before->bottom(); ++y) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            std::array<int, 4> sum{};
            for (int i = fromX - r; i <= fromX + r; ++i) {
                const auto v = pixels[std::clamp(i, 0, w - 1)];
                for (int c = 0; c < 4; ++c) {
                    sum[std::size_t(c)] += channel(v, c);
                }
            }
            for (int i = fromX; i <= toX; ++i) {
                line[std::size_t(i)] = pack(sum);
                const auto in = pixels[std::min(i + r + 1, w - 1)];
                const auto gone = pixels[std::max(i - r, 0)];
                for (int c = 0; c < 4; ++c) {
                    sum[std::size_t(c)] += channel(in, c) - channel(gone, c);
                }
            }
            std::copy(line.begin() + fromX, line.begin() + toX + 1, pixels + fromX);
        }
        // Columns, over the columns the rows reached and the rows within `r` of theirs.
        const int fromY = std::max(before->top() - r, 0);
        const int toY = std::min(before->bottom() + r, h - 1);
        for (int x = fromX; x <= toX; ++x) {
            sums[std::size_t(x)] = {};
        }
        for (int i = fromY - r; i <= fromY + r; ++i) {
            const auto* pixels = row(std::clamp(i, 0, h - 1));
            for (int x = fromX; x <= toX; ++x) {
                for (int c = 0; c < 4; ++c) {
                    sums[std::size_t(x)][std::size_t(c)] += channel(pixels[x], c);
                }
            }
        }
        for (int y = fromY; y <= toY; ++y) {
            const auto* in = row(std::min(y + r + 1, h - 1));
            const auto* gone = row(std::max(y - r, 0));
            auto* to = out.data() + std::ptrdiff_t(y) * w;
            for (int x = fromX; x <= toX; ++x) {
                auto& sum = sums[std::size_t(x)];
                to[x] = pack(sum);
                for (int c = 0; c < 4; ++c) {
                    sum[std::size_t(c)] += channel(in[x], c) - channel(gone[x], c);
                }
            }
        }
        for (int y = fromY; y <= toY; ++y) {
            std::copy_n(out.data() + std::ptrdiff_t(y) * w + fromX, toX - fromX + 1,
                        reinterpret_cast<std::uint32_t*>(image.scanLine(y)) + fromX);
        }
    }
}

namespace {

QColor spotColor(InSituListenerSpot::Kind kind) {
    switch (kind) {
    case InSituListenerSpot::Kind::pointer:
        return QColor(142, 142, 147);
    case InSituListenerSpot::Kind::pause:
        return QColor(255, 149, 0);
    case InSituListenerSpot::Kind::click:
        return QColor(255, 45, 85);
    case InSituListenerSpot::Kind::selection:
        return QColor(175, 82, 222);
    }
    return {};
}

} // namespace

double InSituCanvasLayers::Tween::at(double now) const {
    if (done(now)) {
        return to;
    }
    const double t = std::clamp((now - start) / duration, 0.0, 1.0);
    return from + (to - from) * (easeInOut ? easeBoth(t) : easeOut(t));
}

InSituCanvasLayers::InSituCanvasLayers(QQuickItem* parent)
    : DirectPaintedItem(parent) {
    // Clicks and motion pass through to the window below.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAntialiasing(true);
    elapsed_.start();
    timer_.setInterval(frame);
    connect(&timer_, &QTimer::timeout, this, &InSituCanvasLayers::step);
}

InSituCanvasLayers::~InSituCanvasLayers() = default;

double InSituCanvasLayers::now() const {
    return clock_ ? clock_() : double(elapsed_.nsecsElapsed()) / 1e9;
}

void InSituCanvasLayers::setState(InSituState* state) {
    if (state_ == state) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    state_ = state;
    if (state_) {
        for (auto signal :
             {&InSituState::itemsChanged, &InSituState::tintsChanged,
              &InSituState::hoveredIDChanged, &InSituState::markHoverIDChanged,
              &InSituState::levelsChanged, &InSituState::peekingChanged, &InSituState::askedChanged,
              &InSituState::dismissingChanged, &InSituState::spotsChanged}) {
            connections_.push_back(connect(state_, signal, this, &InSituCanvasLayers::refresh));
        }
        auto* marks = &state_->marks();
        for (auto signal : {&AmbientMarks::isOnChanged, &AmbientMarks::styleChanged,
                            &AmbientMarks::askedStyleChanged, &AmbientMarks::colorChanged,
                            &AmbientMarks::penChanged, &AmbientMarks::strengthChanged,
                            &AmbientMarks::weightChanged, &AmbientMarks::gapChanged,
                            &AmbientMarks::hoverBoostChanged, &AmbientMarks::glowXChanged,
                            &AmbientMarks::glowYChanged, &AmbientMarks::glowBlurChanged,
                            &AmbientMarks::glowCenterChanged, &AmbientMarks::glowEdgeChanged,
                            &AmbientMarks::showsListenersChanged, &AmbientMarks::restingChanged}) {
            connections_.push_back(connect(marks, signal, this, [this] {
                glows_.clear();
                refresh();
            }));
        }
    }
    if (justInTime_) {
        connections_.push_back(connect(justInTime_,
                                       &suggestions::JustInTimeModel::acceptingIDChanged, this,
                                       &InSituCanvasLayers::refresh));
    }
    emit stateChanged();
    refresh();
}

void InSituCanvasLayers::setJustInTime(suggestions::JustInTimeModel* model) {
    if (justInTime_ == model) {
        return;
    }
    justInTime_ = model;
    // Connected with the state's signals.
    auto* state = state_.data();
    state_ = nullptr;
    setState(state);
}

void InSituCanvasLayers::setOrigin(QPointF origin) {
    if (origin_ == origin) {
        return;
    }
    origin_ = origin;
    emit originChanged();
    update();
}

void InSituCanvasLayers::setTranslucent(bool translucent) {
    if (translucent_ == translucent) {
        return;
    }
    translucent_ = translucent;
    emit translucentChanged();
    update();
}

void InSituCanvasLayers::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce) {
        return;
    }
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
}

bool InSituCanvasLayers::ambientCase() const {
    return state_ && !state_->asked() && state_->marks().isOn();
}

std::vector<std::string> InSituCanvasLayers::keptIDs() const {
    return kept_;
}

const InSituCanvasLayers::Mark* InSituCanvasLayers::mark(const std::string& id) const {
    const auto it = marks_.find(id);
    return it == marks_.end() ? nullptr : &it->second;
}

void InSituCanvasLayers::draw(const std::string& id, Mark& m) {
    const auto& marks = state_->marks();
    m.progress = {0, 1, now(),
                  reduceMotion_  ? 0
                  : marks.isOn() ? marks.drawDuration()
                                 : askedDrawDuration,
                  true};
    state_->drawn().insert(id);
}

void InSituCanvasLayers::drawIfRevealed(const std::string& id, Mark& m, double level) {
    const auto& marks = state_->marks();
    if (state_->asked() || !marks.isOn() || marks.drawOn() != InSituDrawOn::reveal ||
        m.progress.to != 0 || !(level > 0.05)) {
        return;
    }
    draw(id, m);
}

void InSituCanvasLayers::refresh() {
    kept_.clear();
    if (!state_) {
        marks_.clear();
        glows_.clear();
        update();
        return;
    }
    const auto& marks = state_->marks();
    const bool highlighter = state_->style() == InSituMarkStyle::highlighter;
    const double t = now();
    const auto accepting = justInTime_ ? justInTime_->acceptingID() : std::nullopt;
    std::set<std::string> keep;
    for (const auto& item : state_->items()) {
        const auto& id = item.suggestion.id;
        // A highlighter waits for its tint; other styles draw at once.
        if (item.lines.empty() || (highlighter && !state_->tints().count(id))) {
            continue;
        }
        kept_.push_back(id);
        keep.insert(id);
    }
    std::erase_if(marks_, [&](const auto& entry) { return !keep.count(entry.first); });
    const bool ambient = ambientCase();
    for (const auto& id : kept_) {
        auto& m = marks_[id];
        const double level = state_->level(id);
        const double shown = accepting == id ? 0 : 1;
        if (!m.seen) {
            m.seen = true;
            m.accepting = {shown, shown, t, 0, false};
            m.level = {level, level, t, 0, false};
            m.lastLevel = level;
            // First on screen: whole at once when drawn before in this marking.
            if (reduceMotion_ || state_->drawn().count(id)) {
                m.progress = {1, 1, t, 0, false};
                state_->drawn().insert(id);
            } else if (!ambient) {
                draw(id, m);
            } else {
                switch (marks.drawOn()) {
                case InSituDrawOn::arrival:
                    draw(id, m);
                    break;
                case InSituDrawOn::reveal:
                    drawIfRevealed(id, m, level);
                    break;
                case InSituDrawOn::never:
                    m.progress = {1, 1, t, 0, false};
                    state_->drawn().insert(id);
                    break;
                }
            }
            continue;
        }
        if (m.accepting.to != shown) {
            m.accepting = {m.accepting.at(t), shown, t, acceptFade, false};
        }
        if (m.level.to != level) {
            const double duration = !ambient || reduceMotion_ ? 0
                                    : level >= m.lastLevel    ? marks.fadeIn()
                                                              : marks.fadeOut();
            m.level = {m.level.at(t), level, t, duration, false};
            m.lastLevel = level;
            if (ambient) {
                drawIfRevealed(id, m, level);
            }
        }
    }
    // A glow's picture goes with the last mark of its size.
    std::set<std::pair<int, int>> sizes;
    for (const auto& item : state_->items()) {
        if (keep.count(item.suggestion.id)) {
            const QRectF r = drawing::glowRegion(item.lines, marks.glowX(), marks.glowY());
            sizes.insert({int(std::lround(r.width())), int(std::lround(r.height()))});
        }
    }
    std::erase_if(glows_, [&](const auto& entry) {
        return !sizes.count({std::get<0>(entry.first), std::get<1>(entry.first)});
    });
    arm();
    update();
}

void InSituCanvasLayers::arm() {
    const double t = now();
    bool moving = false;
    for (const auto& [id, m] : marks_) {
        moving = moving || !m.progress.done(t) || !m.level.done(t) || !m.accepting.done(t);
    }
    if (moving != timer_.isActive()) {
        if (moving) {
            timer_.start();
        } else {
            timer_.stop();
        }
        emit animatingChanged();
    }
}

void InSituCanvasLayers::step() {
    arm();
    update();
}

// A glow's picture made on a thread of the pool, from what it was asked with; the canvas takes
// it once `done`.
struct InSituCanvasLayers::GlowJob {
    GlowLook look;
    QRectF region;
    bool hovered = false;
    std::atomic<bool> done = false;
    QImage image;
};

const QImage& InSituCanvasLayers::glowImage(const QRectF& region, bool hovered) {
    const auto key = std::make_tuple(int(std::lround(region.width())),
                                     int(std::lround(region.height())), hovered);
    auto it = glows_.find(key);
    if (it == glows_.end()) {
        // Made off the GUI thread, all a frame asks for in one job (`makeGlows`): blurring a
        // picture costs several frames' worth of painting.
        auto job = std::make_shared<GlowJob>();
        job->look = glowLook(state_->marks());
        job->region = region;
        job->hovered = hovered;
        glowsToMake_.push_back(job);
        it = glows_.emplace(key, Glow{std::move(job), {}}).first;
    }
    auto& glow = it->second;
    if (glow.job) {
        static const QImage none;
        if (!glow.job->done.load(std::memory_order_acquire)) {
            // Shown from the frame after its picture is made.
            update();
            return none;
        }
        glow.image = std::move(glow.job->image);
        glow.job.reset();
    }
    return glow.image;
}

void InSituCanvasLayers::makeGlows() {
    if (glowsToMake_.empty()) {
        return;
    }
    // One after another, each shown as soon as it is made.
    QThreadPool::globalInstance()->start([jobs = std::move(glowsToMake_)] {
        for (const auto& job : jobs) {
            job->image = glowPicture(job->look, job->region, job->hovered);
            job->done.store(true, std::memory_order_release);
        }
    });
    glowsToMake_.clear();
}

InSituCanvasLayers::GlowLook InSituCanvasLayers::glowLook(const AmbientMarks& marks) {
    return {marks.glowBlur(), marks.glowComponents(), marks.glowCenter(), marks.glowEdge()};
}

QImage InSituCanvasLayers::glowPicture(const AmbientMarks& marks, const QRectF& region,
                                       bool hovered) {
    return glowPicture(glowLook(marks), region, hovered);
}

QImage InSituCanvasLayers::glowPicture(const GlowLook& look, const QRectF& region, bool hovered) {
    const int blurRadius = int(std::ceil(std::max(look.blur, 0.0)));
    const int pad = 2 * blurRadius;
    const int w = std::max(1, int(std::lround(region.width())));
    const int h = std::max(1, int(std::lround(region.height())));
    QImage image(w + 2 * pad, h + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& rgb = look.rgb;
        QColor centre = QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue));
        QColor edge = centre;
        centre.setAlphaF(float(std::min(hovered ? look.centre * 1.4 : look.centre, 1.0)));
        edge.setAlphaF(float(std::clamp(look.edge, 0.0, 1.0)));
        QRadialGradient gradient(0.5, 0.5, 0.5);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setColorAt(0, centre);
        gradient.setColorAt(1, edge);
        const QRectF box(pad, pad, w, h);
        const double radius = drawing::glowRadius(box);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(box, radius, radius);
    }
    boxBlur(image, blurRadius);
    return image;
}

std::vector<QRectF> InSituCanvasLayers::solidArea(InSituMarkStyle style,
                                                  const std::vector<QRectF>& lines, double gap,
                                                  double weight) {
    std::vector<QRectF> out;
    addSolidArea(style, lines, gap, weight, out);
    return out;
}

void InSituCanvasLayers::addSolidArea(InSituMarkStyle style, const std::vector<QRectF>& lines,
                                      double gap, double weight, std::vector<QRectF>& out) {
    if (lines.empty()) {
        return;
    }
    // The hovered widths, so that hover never needs a new cut.
    switch (style) {
    case InSituMarkStyle::highlighter:
    case InSituMarkStyle::glow:
    case InSituMarkStyle::underline:
        for (const auto& l : lines) {
            const double w = 2 * weight;
            out.emplace_back(l.left() - w, l.bottom() + gap - w, l.width() + 2 * w, 2 * w);
        }
        break;
    case InSituMarkStyle::squiggle:
        for (const auto& l : lines) {
            const double y = l.bottom() + gap + 0.5;
            const double w = 1.25 * weight;
            out.emplace_back(l.left() - w, y - 1.3 - w, l.width() + 2 * w, 2.6 + 2 * w);
        }
        break;
    case InSituMarkStyle::marginBar: {
        const QRectF u = unionOf(lines);
        const double w = 3.5 * weight;
        out.emplace_back(u.left() - 7 - w / 2, u.top() + 2 - w / 2, w, u.height() - 4 + w);
        break;
    }
    case InSituMarkStyle::dot: {
        const double d = 8 * weight;
        if (const auto c = drawing::dotCentre(lines, d)) {
            out.emplace_back(c->x() - d / 2, c->y() - d / 2, d, d);
        }
        break;
    }
    }
}

// A squiggle stroked on a thread of the pool: its picture on whole device pixels, so that it is
// shown as it was stroked, and each line's waves with their lengths.
struct InSituCanvasLayers::SquiggleJob {
    std::atomic<bool> done = false;
    QImage image;
    QRectF bounds;
    std::vector<std::vector<std::pair<double, double>>> waves;
    std::vector<double> lengths;
    std::vector<QRectF> bands;
};

bool InSituCanvasLayers::paintSquiggle(QPainter& painter, SquigglePicture& picture,
                                       const std::vector<QRectF>& lines, double gap, double width,
                                       QColor colour, double opacity, double progress,
                                       std::vector<std::function<void()>>* strokes) {
    if (!(progress > 0)) {
        return false;
    }
    colour.setAlphaF(1);
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    if (!picture.made || picture.lines != lines || picture.gap != gap || picture.width != width ||
        picture.colour != colour.rgba() || picture.scale != scale) {
        picture = {true, lines, gap, width, colour.rgba(), scale, {}, {}, {}, {}, {}, {}};
        auto job = std::make_shared<SquiggleJob>();
        picture.job = job;
        std::function<void()> stroke = [job, lines, gap, width, colour, scale] {
            const auto path = drawing::squiggles(lines, gap);
            if (!path.isEmpty()) {
                const QRectF outer = path.boundingRect().adjusted(-width, -width, width, width);
                const QRect pixels(QPoint(int(std::floor(outer.left() * scale)),
                                          int(std::floor(outer.top() * scale))),
                                   QPoint(int(std::ceil(outer.right() * scale)),
                                          int(std::ceil(outer.bottom() * scale))));
                job->bounds = QRectF(pixels.left() / scale, pixels.top() / scale,
                                     pixels.width() / scale, pixels.height() / scale);
                QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                {
                    QPainter p(&image);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.scale(scale, scale);
                    p.translate(-job->bounds.topLeft());
                    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                    pen.setMiterLimit(10);
                    p.strokePath(path, pen);
                }
                job->image = std::move(image);
                // Each line's waves, measured wave by wave: where the length runs out is
                // looked up, not measured again each frame.
                for (const auto& line : lines) {
                    const auto waves = drawing::squiggles({line}, gap);
                    std::vector<std::pair<double, double>> ends;
                    double length = 0;
                    QPointF at;
                    for (int i = 0; i < waves.elementCount();) {
                        const auto e = waves.elementAt(i);
                        if (e.isMoveTo()) {
                            at = e;
                            ends.emplace_back(0, at.x());
                            ++i;
                            continue;
                        }
                        QPainterPath piece(at);
                        if (e.isLineTo()) {
                            piece.lineTo(e);
                            i += 1;
                        } else {
                            piece.cubicTo(e, waves.elementAt(i + 1), waves.elementAt(i + 2));
                            i += 3;
                        }
                        length += piece.length();
                        at = piece.currentPosition();
                        ends.emplace_back(length, at.x());
                    }
                    job->waves.push_back(std::move(ends));
                    job->lengths.push_back(length);
                    job->bands.push_back(
                        waves.boundingRect().adjusted(-width, -width, width, width));
                }
            }
            job->done.store(true, std::memory_order_release);
        };
        if (strokes) {
            strokes->push_back(std::move(stroke));
        } else {
            QThreadPool::globalInstance()->start(std::move(stroke));
        }
    }
    if (picture.job) {
        if (!picture.job->done.load(std::memory_order_acquire)) {
            // Shown from the frame after its picture is made.
            return true;
        }
        picture.image = std::move(picture.job->image);
        picture.bounds = picture.job->bounds;
        picture.waves = std::move(picture.job->waves);
        picture.lengths = std::move(picture.job->lengths);
        picture.bands = std::move(picture.job->bands);
        picture.job.reset();
    }
    if (picture.image.isNull()) {
        return false;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (progress >= 1) {
        painter.drawImage(picture.bounds, picture.image);
        painter.restore();
        return false;
    }
    // Drawn on: each line's waves up to where the whole path trimmed to `progress` of its
    // length ends, with the round end the stroke would have.
    double total = 0;
    for (const double l : picture.lengths) {
        total += l;
    }
    double left = total * progress;
    for (std::size_t i = 0; i < picture.waves.size() && left > 0; ++i) {
        const auto& ends = picture.waves[i];
        if (ends.size() < 2) {
            continue;
        }
        const double start = ends.front().second - width;
        double right = ends.back().second + width;
        if (left < picture.lengths[i]) {
            // The wave the length runs out in, and how far along it.
            const auto it = std::lower_bound(ends.begin(), ends.end(), left,
                                             [](const auto& e, double l) { return e.first < l; });
            const auto& to = *it;
            const auto& from = *(it - 1);
            const double part =
                to.first > from.first ? (left - from.first) / (to.first - from.first) : 1.0;
            right = from.second + (to.second - from.second) * part + width / 2;
        }
        left -= picture.lengths[i];
        // The line's own band of the picture: lines lie apart, one below the other.
        const QRectF& band = picture.bands[i];
        const QRectF shown = QRectF(QPointF(start, band.top()), QPointF(right, band.bottom()))
                                 .intersected(picture.bounds);
        if (shown.isEmpty()) {
            continue;
        }
        const QRectF source((shown.left() - picture.bounds.left()) * scale,
                            (shown.top() - picture.bounds.top()) * scale, shown.width() * scale,
                            shown.height() * scale);
        painter.drawImage(shown, picture.image, source);
    }
    painter.restore();
    return false;
}

void InSituCanvasLayers::paintMark(QPainter& painter, const AmbientMarks& marks, const MarkPaint& m,
                                   const GlowPicture& glowOf) {
    const auto& lines = m.lines;
    const auto& tint = m.tint;
    const bool hovered = m.hovered;
    const double alpha = m.alpha;
    const auto stroke = [&](const QPainterPath& path, QColor colour, double width,
                            Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
        QPen pen(colour, width, Qt::SolidLine, cap, join);
        pen.setMiterLimit(10);
        painter.strokePath(drawing::trimmed(path, m.progress), pen);
    };
    InSituMarkStyle drawn = m.style;
    if (!m.translucent &&
        (m.style == InSituMarkStyle::highlighter || m.style == InSituMarkStyle::glow)) {
        // Over the words it would hide them: the underline of the same lines instead.
        drawn = InSituMarkStyle::underline;
    }
    const auto look = drawing::look({m.style, m.level, hovered, m.askedFor}, m.settings);
    const auto drawnLook = drawing::look({drawn, m.level, hovered, m.askedFor}, m.settings);
    QColor pen = look.pen;
    if (m.style == InSituMarkStyle::highlighter) {
        const auto c = tint.value_or(InSituTint::fallback());
        pen = QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
    }
    switch (drawn) {
    case InSituMarkStyle::highlighter: {
        pen.setAlphaF(float(std::min(drawing::highlighterOpacity(tint, hovered) * alpha, 1.0)));
        stroke(drawing::highlighterStrokes(lines, m.seed), pen, drawing::highlighterWidth(lines),
               Qt::FlatCap, Qt::MiterJoin);
        break;
    }
    case InSituMarkStyle::underline:
        pen.setAlphaF(float(m.translucent ? alpha : 1.0));
        stroke(drawing::underlines(lines, marks.gap()), pen, drawnLook.width, Qt::RoundCap,
               Qt::MiterJoin);
        break;
    case InSituMarkStyle::squiggle:
        if (m.squiggle) {
            if (paintSquiggle(painter, *m.squiggle, lines, marks.gap(), drawnLook.width, pen,
                              m.translucent ? alpha : 1.0, m.progress, m.strokes) &&
                m.pending) {
                *m.pending = true;
            }
            break;
        }
        pen.setAlphaF(float(m.translucent ? alpha : 1.0));
        stroke(drawing::squiggles(lines, marks.gap()), pen, drawnLook.width, Qt::RoundCap,
               Qt::RoundJoin);
        break;
    case InSituMarkStyle::marginBar:
        pen.setAlphaF(float(m.translucent ? alpha : 1.0));
        stroke(drawing::marginBar(lines), pen, drawnLook.width, Qt::RoundCap, Qt::MiterJoin);
        break;
    case InSituMarkStyle::dot: {
        const double d = drawnLook.width;
        if (const auto c = drawing::dotCentre(lines, d)) {
            pen.setAlphaF(float(m.translucent ? alpha : 1.0));
            painter.setPen(Qt::NoPen);
            painter.setBrush(pen);
            const double r = d / 2 * m.progress;
            painter.drawEllipse(*c, r, r);
        }
        break;
    }
    case InSituMarkStyle::glow: {
        const QRectF region = drawing::glowRegion(lines, marks.glowX(), marks.glowY());
        const QImage& image = glowOf(region, hovered);
        if (image.isNull()) {
            break;
        }
        painter.save();
        painter.setOpacity(alpha * m.progress);
        const QPointF at = region.center() - QPointF(image.width() / 2.0, image.height() / 2.0);
        painter.drawImage(at, image);
        painter.restore();
        break;
    }
    }
}

void InSituCanvasLayers::paint(QPainter* painter) {
    if (!state_) {
        return;
    }
    const auto& marks = state_->marks();
    const auto settings = drawing::lookSettings(marks);
    const bool ambient = ambientCase();
    const InSituMarkStyle style = ambient ? marks.style() : marks.askedStyle();
    const double t = now();
    painter->setRenderHint(QPainter::Antialiasing);
    // A squiggle whose picture is still being stroked.
    bool pending = false;
    // The squiggle pictures this frame begins, stroked one after another in one job.
    std::vector<std::function<void()>> strokes;
    for (const auto& item : state_->items()) {
        const auto& id = item.suggestion.id;
        const auto it = marks_.find(id);
        if (it == marks_.end()) {
            continue;
        }
        Mark& m = it->second;
        const double progress = m.progress.at(t);
        if (!(progress > 0)) {
            continue;
        }
        const bool hovered = state_->hoveredID() == id || state_->markHoverID() == id;
        std::vector<QRectF> lines;
        for (const auto& l : item.lines) {
            lines.push_back(l.translated(-origin_));
        }
        const double level = ambient ? m.level.at(t) : state_->level(id);
        const auto look = drawing::look({style, level, hovered, !ambient}, settings);
        double alpha = look.opacity * m.accepting.at(t);
        if (!translucent_) {
            // Nothing can be translucent: a mark shows solid or not at all.
            alpha = alpha > 0.05 ? 1 : 0;
        }
        if (!(alpha > 0)) {
            continue;
        }
        const auto tint = state_->tints().count(id)
                              ? std::optional<InSituTint>(state_->tints().at(id))
                              : std::nullopt;
        paintMark(*painter, marks,
                  MarkPaint{style, lines, id, progress, level, alpha, hovered, !ambient,
                            translucent_, tint, settings, &m.squiggle, &pending, &strokes},
                  [this](const QRectF& region, bool hover) -> const QImage& {
                      return glowImage(region, hover);
                  });
    }
    makeGlows();
    if (!strokes.empty()) {
        QThreadPool::globalInstance()->start([strokes = std::move(strokes)] {
            for (const auto& stroke : strokes) {
                stroke();
            }
        });
    }
    if (pending) {
        update();
    }
    if (marks.isOn() && marks.showsListeners()) {
        for (const auto& spot : state_->spots()) {
            const QRectF r = spot.rect.translated(-origin_);
            QColor fill = spotColor(spot.kind);
            QColor border = fill;
            fill.setAlphaF(float(std::clamp(spot.strength * 0.06, 0.0, 1.0)));
            border.setAlphaF(float(std::clamp(spot.strength * 0.6, 0.0, 1.0)));
            QPen pen(border, 1, Qt::CustomDashLine, Qt::FlatCap);
            pen.setDashPattern({4, 4});
            painter->setPen(pen);
            painter->setBrush(fill);
            // The border lies inside the outline.
            if (spot.kind == InSituListenerSpot::Kind::selection) {
                painter->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            } else {
                const double d = std::min(r.width(), r.height()) - 1;
                painter->drawEllipse(r.center(), d / 2, d / 2);
            }
        }
    }
}

} // namespace torvane::insitu

#include "moc_InSituCanvasLayers.cpp" // NOLINT(bugprone-suspicious-include)
