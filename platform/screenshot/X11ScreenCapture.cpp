#include "platform/screenshot/X11ScreenCapture.h"

#include "platform/windows/XcbSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <xcb/xcb.h>

namespace torvane::platform::screenshot {

namespace {

class X11ScreenCapture final : public ScreenCapture {
public:
    X11ScreenCapture(xcb_connection_t* conn, xcb_window_t root)
        : conn_(conn)
        , root_(root) {}
    ~X11ScreenCapture() override { xcb_disconnect(conn_); }

    std::optional<QImage> captureScreen() override {
        // One request at a time on the connection.
        std::lock_guard lock(mutex_);
        auto* geometry = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), nullptr);
        if (!geometry) {
            return std::nullopt;
        }
        const int w = geometry->width;
        const int h = geometry->height;
        const int depth = geometry->depth;
        std::free(geometry);
        if (w <= 0 || h <= 0 || (depth != 24 && depth != 32)) {
            return std::nullopt;
        }
        QImage image(w, h, QImage::Format_RGB32);
        // Read in bands, so that no single reply outgrows the server's request size.
        const int band = std::max(1, static_cast<int>(4u * 1024u * 1024u / (std::uint32_t(w) * 4)));
        for (int top = 0; top < h; top += band) {
            const int rows = std::min(band, h - top);
            auto* reply = xcb_get_image_reply(conn_,
                                              xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                            0, std::int16_t(top), std::uint16_t(w),
                                                            std::uint16_t(rows), ~0u),
                                              nullptr);
            if (!reply) {
                return std::nullopt;
            }
            const auto* pixels = xcb_get_image_data(reply);
            const auto length = std::size_t(xcb_get_image_data_length(reply));
            const auto rowBytes = std::size_t(w) * 4;
            if (reply->depth != depth || length < rowBytes * std::size_t(rows)) {
                std::free(reply);
                return std::nullopt;
            }
            // 32 bits a pixel in the server's order, which QImage's 32-bit formats share here.
            for (int row = 0; row < rows; ++row) {
                auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(top + row));
                std::memcpy(line, pixels + std::size_t(row) * rowBytes, rowBytes);
                for (int i = 0; i < w; ++i) {
                    line[i] |= 0xFF000000u;
                }
            }
            std::free(reply);
        }
        return image;
    }

    std::optional<QImage> captureArea(const QRect& area) override {
        std::lock_guard lock(mutex_);
        auto* geometry = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), nullptr);
        if (!geometry) {
            return std::nullopt;
        }
        const QRect screen(0, 0, geometry->width, geometry->height);
        const int depth = geometry->depth;
        std::free(geometry);
        if (area.isEmpty() || !screen.contains(area) || (depth != 24 && depth != 32)) {
            return std::nullopt;
        }
        // A small area is one request: only its pixels cross the connection.
        auto* reply = xcb_get_image_reply(
            conn_,
            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(area.x()),
                          std::int16_t(area.y()), std::uint16_t(area.width()),
                          std::uint16_t(area.height()), ~0u),
            nullptr);
        if (!reply) {
            return std::nullopt;
        }
        const auto* pixels = xcb_get_image_data(reply);
        const auto length = std::size_t(xcb_get_image_data_length(reply));
        const auto rowBytes = std::size_t(area.width()) * 4;
        if (reply->depth != depth || length < rowBytes * std::size_t(area.height())) {
            std::free(reply);
            return std::nullopt;
        }
        QImage image(area.size(), QImage::Format_RGB32);
        for (int row = 0; row < area.height(); ++row) {
            auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
            std::memcpy(line, pixels + std::size_t(row) * rowBytes, rowBytes);
            for (int i = 0; i < area.width(); ++i) {
                line[i] |= 0xFF000000u;
            }
        }
        std::free(reply);
        return image;
    }

    std::optional<std::vector<QImage>> captureRegion(const std::vector<QRect>& areas) override {
        std::lock_guard lock(mutex_);
        auto* geometry = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), nullptr);
        if (!geometry) {
            return std::nullopt;
        }
        const QRect screen(0, 0, geometry->width, geometry->height);
        const int depth = geometry->depth;
        std::free(geometry);
        if (depth != 24 && depth != 32) {
            return std::nullopt;
        }
        for (const auto& area : areas) {
            if (area.isEmpty() || !screen.contains(area)) {
                return std::nullopt;
            }
        }
        // Every request goes out before the first reply is awaited: one round trip for all.
        std::vector<xcb_get_image_cookie_t> cookies;
        cookies.reserve(areas.size());
        for (const auto& area : areas) {
            cookies.push_back(xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                            std::int16_t(area.x()), std::int16_t(area.y()),
                                            std::uint16_t(area.width()),
                                            std::uint16_t(area.height()), ~0u));
        }
        std::vector<QImage> out;
        out.reserve(areas.size());
        bool failed = false;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            // Every reply is collected, also after a failure, so none is left on the connection.
            auto* reply = xcb_get_image_reply(conn_, cookies[i], nullptr);
            if (!reply || failed) {
                failed = true;
                std::free(reply);
                continue;
            }
            const auto& area = areas[i];
            const auto* pixels = xcb_get_image_data(reply);
            const auto length = std::size_t(xcb_get_image_data_length(reply));
            const auto rowBytes = std::size_t(area.width()) * 4;
            if (reply->depth != depth || length < rowBytes * std::size_t(area.height())) {
                failed = true;
                std::free(reply);
                continue;
            }
            QImage image(area.size(), QImage::Format_RGB32);
            for (int row = 0; row < area.height(); ++row) {
                auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
                std::memcpy(line, pixels + std::size_t(row) * rowBytes, rowBytes);
                for (int x = 0; x < area.width(); ++x) {
                    line[x] |= 0xFF000000u;
                }
            }
            std::free(reply);
            out.push_back(std::move(image));
        }
        if (failed) {
            return std::nullopt;
        }
        return out;
    }

private:
    std::mutex mutex_;
    xcb_connection_t* conn_;
    xcb_window_t root_;
};

} // namespace

std::unique_ptr<ScreenCapture> connectX11(const std::string& display, std::string* error) {
    xcb_window_t root = 0;
    auto* conn = xcb::connectDisplay(display, &root);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        if (error) {
            *error = "Cannot open the X11 display.";
        }
        return nullptr;
    }
    return std::make_unique<X11ScreenCapture>(conn, root);
}

} // namespace torvane::platform::screenshot
