#pragma once
// What is never read: the one list of apps whose content is never captured and that computer use
// never drives (password managers), and the apps and websites the user excluded in the privacy
// settings. Accessibility snapshots, window screenshots, the text of typed keys, window reads
// and the computer-use tools all ask isExcluded() before they read anything of an app; none
// keeps a list of its own.
//
// Apps are named by their identifier as this desktop knows them (their desktop-entry id, else
// the id the app announces), compared without regard to letter case. Websites are matched on
// the address of the page an app shows (see websiteMatches).
//
// The user's exclusions live in this process: the privacy settings replace them whenever the
// runtime host's list changes and empty them when nobody is signed in. Any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::platform::apps {

// The identifiers on the fixed list, in lower case.
const std::vector<std::string_view>& sensitiveAppIdentifiers();

// The user's own exclusions: app identifiers and website texts as the privacy settings keep
// them.
struct UserExclusions {
    std::vector<std::string> apps;
    std::vector<std::string> websites;

    friend bool operator==(const UserExclusions&, const UserExclusions&) = default;
};

// Replaces the user's exclusions as a whole.
void setUserExclusions(UserExclusions exclusions);
UserExclusions userExclusions();
// Whether the user excluded any website, so that a reader knows whether a page's address is
// worth reading before it decides.
bool excludesWebsites();

// The one question: whether nothing of the app with this identifier may be read, or, when the
// address of the page it shows is given, nothing of that page. An app on the fixed list or the
// user's list is excluded whatever it shows; a page is excluded when its address lies on a
// website the user excluded. No identifier and no address: not excluded.
bool isExcluded(std::optional<std::string_view> appIdentifier,
                std::optional<std::string_view> pageAddress = std::nullopt);

// Whether the page at `address` lies on the excluded website `site`, as the user typed it
// ("example.com", "https://Mail.Example.com/inbox"): same host or a subdomain of it ("www."
// aside), and, when the site names a path, a page at or under that path. Host and path are
// compared without regard to letter case, hosts in their IDNA form (a Unicode name and its
// "xn--" form are one host) and both with percent escapes decoded once, as the browser reads
// them. A site or address without a host matches nothing.
bool websiteMatches(std::string_view site, std::string_view address);

} // namespace torvane::platform::apps
