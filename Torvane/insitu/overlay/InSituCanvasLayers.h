#pragma once
// Every mark of one canvas, drawn by one item straight into its window's picture (a display-sized
// picture of its own would be kept between frames): the items of the state that have lines
// (a highlighter only once its tint is known), each in its style, drawn on once per marking,
// revealed and faded with its level, raised while hovered, faded out while its run starts, and
// the listening spots above them when the settings show them. The canvas takes no pointer
// input: hover is the overlay's pointer step.
//
// Values animate only while they change: a timer steps them at the display's pace and stops
// when every value has arrived, so a canvas at rest runs nothing. With reduced motion every
// value arrives at once.
//
// Without a compositing manager nothing is translucent and the panel is cut to what its marks
// draw: marks draw solid, and a highlighter or a glow, which would hide the words, draws as
// the underline of the same lines.
//
// The region glow's blurred picture is made once per size, off the GUI thread, and kept while a
// mark of that size shows; a glow shows from the frame after its picture is made. A squiggle, whose
// many small waves cost the most to stroke, is stroked once, off the GUI thread, into a picture of
// its own kept with its mark while its lines, gap, width and colour stay; it shows from the frame
// after, and draws on as that picture shown up to where its path, trimmed by length, has got to.
//
// Coordinates: items are global points; the canvas's own origin is its display's top-left.
//
// GUI thread only.

#include "Torvane/insitu/overlay/InSituDrawing.h"
#include "Torvane/insitu/overlay/InSituState.h"
#include "Torvane/kit/DirectPaintedItem.h"
#include "Torvane/suggestions/JustInTimeModel.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace torvane::insitu {

class InSituCanvasLayers : public messages::DirectPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::insitu::InSituState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(torvane::suggestions::JustInTimeModel* justInTime READ justInTime WRITE setJustInTime
                   NOTIFY stateChanged)
    Q_PROPERTY(QPointF origin READ origin WRITE setOrigin NOTIFY originChanged)
    Q_PROPERTY(bool translucent READ translucent WRITE setTranslucent NOTIFY translucentChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // Some value is on its way: the stepping timer runs.
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)

public:
    // One animated value.
    struct Tween {
        double from = 0;
        double to = 0;
        double start = 0;
        double duration = 0;
        bool easeInOut = false;
        double at(double now) const;
        bool done(double now) const { return duration <= 0 || now >= start + duration; }
    };
    // A squiggle stroked whole, opaque, on a thread of the pool, and what it was stroked from.
    struct SquiggleJob;
    struct SquigglePicture {
        bool made = false;
        std::vector<QRectF> lines;
        double gap = 0;
        double width = 0;
        QRgb colour = 0;
        qreal scale = 1;
        // Where the picture lies in the painter's points.
        QRectF bounds;
        QImage image;
        // Each line's waves as (length so far, x) at each wave's end, for where a trimmed path
        // ends on it, the line's length and its band of the picture.
        std::vector<std::vector<std::pair<double, double>>> waves;
        std::vector<double> lengths;
        std::vector<QRectF> bands;
        // The stroking still under way.
        std::shared_ptr<SquiggleJob> job;
    };
    // What one mark view holds.
    struct Mark {
        Tween progress;
        Tween level;
        Tween accepting;
        // The level the reveal last reported, for the direction of the next change.
        double lastLevel = 0;
        bool seen = false;
        SquigglePicture squiggle;
    };
    // The durations of marks' animations.
    static constexpr double acceptFade = 0.2;
    static constexpr double askedDrawDuration = 0.55;

    explicit InSituCanvasLayers(QQuickItem* parent = nullptr);
    ~InSituCanvasLayers() override;

    InSituState* state() const { return state_; }
    void setState(InSituState* state);
    suggestions::JustInTimeModel* justInTime() const { return justInTime_; }
    void setJustInTime(suggestions::JustInTimeModel* model);
    QPointF origin() const { return origin_; }
    void setOrigin(QPointF origin);
    bool translucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    bool animating() const { return timer_.isActive(); }

    // The clock the animations run on, in seconds; a steady clock unless a test gives one.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // Steps every animation to the clock's time now (the timer calls it).
    void step();

    // The ids of the marks drawn, in order.
    std::vector<std::string> keptIDs() const;
    const Mark* mark(const std::string& id) const;
    // How many glow pictures are kept.
    std::size_t cachedGlows() const { return glows_.size(); }

    void paint(QPainter* painter) override;

    // One mark as the canvas paints it, in the painter's coordinates: its style (a highlighter or
    // glow draws as an underline when nothing can be translucent), the lines of its words, the
    // seed of its strokes, how far it is drawn on, its shown level and colour opacity.
    struct MarkPaint {
        InSituMarkStyle style = InSituMarkStyle::highlighter;
        const std::vector<QRectF>& lines;
        std::string seed;
        double progress = 1;
        double level = 1;
        double alpha = 1;
        bool hovered = false;
        bool askedFor = false;
        bool translucent = true;
        std::optional<InSituTint> tint;
        drawing::LookSettings settings;
        // Where a squiggle's picture is kept; none strokes it anew. Set when that picture is
        // still being made, so that the canvas draws again.
        SquigglePicture* squiggle = nullptr;
        bool* pending = nullptr;
        // Where the stroking of a new squiggle picture is put, to be handed to the pool with the
        // frame's others in one job; none hands it over at once.
        std::vector<std::function<void()>>* strokes = nullptr;
    };
    // The region glow's blurred picture for a region, hovered or not.
    using GlowPicture = std::function<const QImage&(const QRectF& region, bool hovered)>;
    static void paintMark(QPainter& painter, const AmbientMarks& marks, const MarkPaint& mark,
                          const GlowPicture& glowOf);
    // A squiggle from its picture, shown at `opacity` and drawn on to `progress`; without a
    // picture for these lines, gap, width and colour one is begun, and it shows once made.
    // True while it waits for its picture. The stroking is put in `strokes` when given (the
    // caller hands it to the pool), else handed to the pool at once.
    static bool paintSquiggle(QPainter& painter, SquigglePicture& picture,
                              const std::vector<QRectF>& lines, double gap, double width,
                              QColor colour, double opacity, double progress,
                              std::vector<std::function<void()>>* strokes = nullptr);
    // The region glow's picture for a region of that size, made anew.
    static QImage glowPicture(const AmbientMarks& marks, const QRectF& region, bool hovered);
    // What a glow's picture is made from, read from the settings on the GUI thread, so that a
    // thread of the pool can make it.
    struct GlowLook {
        double blur = 0;
        InSituRGB rgb;
        double centre = 0;
        double edge = 0;
    };
    static GlowLook glowLook(const AmbientMarks& marks);
    static QImage glowPicture(const GlowLook& look, const QRectF& region, bool hovered);
    // The glow's blur, in place: three passes of a box of that radius along the rows, then the
    // columns, each pixel's window clamped to the picture's edges and each channel's sum
    // divided by the window's width, rounded down.
    static void boxBlur(QImage& image, int radius);

    // What a mark draws without a compositor, in the canvas's coordinates: the panel is cut to it.
    static std::vector<QRectF> solidArea(InSituMarkStyle style, const std::vector<QRectF>& lines,
                                         double gap, double weight);
    // The same, added to `out`: one list for all the marks of a canvas.
    static void addSolidArea(InSituMarkStyle style, const std::vector<QRectF>& lines, double gap,
                             double weight, std::vector<QRectF>& out);

signals:
    void stateChanged();
    void originChanged();
    void translucentChanged();
    void reduceMotionChanged();
    void animatingChanged();

private:
    void refresh();
    double now() const;
    void draw(const std::string& id, Mark& mark);
    void drawIfRevealed(const std::string& id, Mark& mark, double level);
    bool ambientCase() const;
    void arm();
    // The glow picture of a region's size once made; until then a null picture, and the canvas
    // is drawn again.
    const QImage& glowImage(const QRectF& region, bool hovered);
    // Hands the pictures this frame asked for to the pool, in one job.
    void makeGlows();

    QPointer<InSituState> state_;
    QPointer<suggestions::JustInTimeModel> justInTime_;
    QPointF origin_;
    bool translucent_ = true;
    bool reduceMotion_ = false;
    std::function<double()> clock_;
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::vector<std::string> kept_;
    std::map<std::string, Mark> marks_;
    std::optional<std::string> accepting_;
    // A glow's picture being made on a thread of the pool.
    struct GlowJob;
    struct Glow {
        std::shared_ptr<GlowJob> job;
        QImage image;
    };
    // Width, height and hover of a glow's region, and its picture (or its making).
    std::map<std::tuple<int, int, bool>, Glow> glows_;
    // The pictures asked for in the frame being painted.
    std::vector<std::shared_ptr<GlowJob>> glowsToMake_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::insitu
