#include "Torvane/capture/RoruzMarkdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace torvane::capture {

namespace {

// GitHub's dialect: tables, strikethrough, task lists and bare web addresses, with the tag
// filter over any raw HTML that got through.
constexpr const char* extensions[] = {"table", "strikethrough", "tasklist", "autolink",
                                      "tagfilter"};

// Puts a node's children where the node was and drops the node: an image keeps its
// alternative text, a link its text, and neither names anything to fetch or open.
void unwrap(cmark_node* node) {
    while (cmark_node* child = cmark_node_first_child(node)) {
        cmark_node_insert_before(node, child);
    }
    cmark_node_free(node);
}

} // namespace

QString renderMarkdown(const std::string& markdown) {
    cmark_gfm_core_extensions_ensure_registered();
    // The default options leave raw HTML out of the output and make no unsafe link addresses.
    std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(
        cmark_parser_new(CMARK_OPT_DEFAULT), &cmark_parser_free);
    for (const char* name : extensions) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser.get(), extension);
        }
    }
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document(
        cmark_parser_finish(parser.get()), &cmark_node_free);

    std::vector<cmark_node*> outward;
    {
        std::unique_ptr<cmark_iter, decltype(&cmark_iter_free)> it(cmark_iter_new(document.get()),
                                                                   &cmark_iter_free);
        for (auto event = cmark_iter_next(it.get()); event != CMARK_EVENT_DONE;
             event = cmark_iter_next(it.get())) {
            cmark_node* node = cmark_iter_get_node(it.get());
            const auto type = cmark_node_get_type(node);
            if (event == CMARK_EVENT_ENTER &&
                (type == CMARK_NODE_IMAGE || type == CMARK_NODE_LINK)) {
                outward.push_back(node);
            }
        }
    }
    for (cmark_node* node : outward) {
        unwrap(node);
    }

    char* html = cmark_render_html(document.get(), CMARK_OPT_DEFAULT,
                                   cmark_parser_get_syntax_extensions(parser.get()));
    QString out = QString::fromUtf8(html);
    std::free(html);
    return out;
}

} // namespace torvane::capture
