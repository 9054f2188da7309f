/*
 * Registers the update routes on the shared HTTP server. A fixed path serves the updater program
 * from the configured file. A versioned .ini path returns a signed update list that describes the
 * current offer. A packets path serves that offer's bytes by name. One ListSigner is opened at
 * registration from the key in the data folder and shared by the list handler; if it cannot open,
 * lists answer 500 and are not sent unsigned. Each request rebuilds the offer from the config and
 * the setup template, with packet bytes loaded.
 */
#include "service/HttpHelpers.h"
#include "service/ListSigner.h"
#include "service/UpdateChannel.h"
#include "service/WebService.h"

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

// The host the client reached us by, so that packet addresses work for it; only plain host
// and port characters are taken from the request.
std::string OwnHost(const WebService& service, const httplib::Request& req)
{
    // The Host header is echoed only when it is under 256 bytes and uses letters, digits, dot,
    // hyphen, colon and brackets. For example, "example.org:8080" or "[::1]:80" passes, while a
    // value holding a slash or a space falls back to the bound address.
    const std::string host = req.get_header_value("Host");
    if (!host.empty() && host.size() < 256 &&
        host.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
            std::string::npos)
        return host;
    return service.config().bind + ":" + std::to_string(service.port());
}

// An empty result means there is no offer, and both routes below answer 404 for it.
std::optional<UpdateChannel::UpdateOffer> Offer(const WebService& service, bool withBytes)
{
    return UpdateChannel::CurrentOffer(service.config(),
                                       service.filesPath("data/update/setup.sh.in"), withBytes);
}

} // namespace

void RegisterUpdateRoutes(httplib::Server& server, WebService& service)
{
    // Made at the first start; kept in the data folder from then on.
    auto signer = std::make_shared<ListSigner>();
    // A signer that fails to open does not stop the server; the error is logged once here.
    std::string error;
    if (!signer->open(UpdateKeyPath(service.config().dataDir), error))
        std::fprintf(stderr, "meridex-service: update lists stay unsent: %s\n", error.c_str());

    server.Get("/soft/Update/Update.exe", [&service](const httplib::Request&,
                                                     httplib::Response& res) {
        const std::string& path = service.config().updaterPath;
        // The error_code form keeps is_regular_file from throwing. A missing file and a failed
        // ReplyFile both end in the same 404, which names the configured path.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec) ||
            !ReplyFile(res, path, "application/octet-stream")) {
            res.status = 404;
            res.set_content("404 Not Found: this service has no updater program (" + path + ")\n",
                            "text/plain; charset=utf-8");
        }
    });
    // The version is a digit followed by up to 15 digits or dots. For example,
    // "/soft/Update/5.2.1.ini" gives matches[1] "5.2.1", which goes into the list as the client's
    // version.
    server.Get(R"(/soft/Update/([0-9][0-9.]{0,15})\.ini)",
               [&service, signer](const httplib::Request& req, httplib::Response& res) {
                   const auto offer = Offer(service, true);
                   if (!offer) {
                       res.status = 404;
                       return;
                   }
                   // An offer without bytes, or a signer that did not open, is treated as a server
                   // fault rather than a missing offer.
                   if (offer->bytes.empty() || !signer->ready()) {
                       res.status = 500;
                       return;
                   }
                   const std::string url =
                       "http://" + OwnHost(service, req) + "/soft/Update/packets/" + offer->name;
                   res.set_content(signer->sign(UpdateChannel::UpdateList(
                                       req.matches[1], offer->version, url, offer->bytes)),
                                   "text/plain; charset=gb18030");
               });
    // Names are 1 to 80 characters from letters, digits, dot, underscore and hyphen. Only the
    // current offer's exact name is served; any other name gets 404.
    server.Get(R"(/soft/Update/packets/([A-Za-z0-9._-]{1,80}))",
               [&service](const httplib::Request& req, httplib::Response& res) {
                   auto offer = Offer(service, true);
                   if (!offer || req.matches[1] != offer->name || offer->bytes.empty()) {
                       res.status = 404;
                       return;
                   }
                   // The offer is a local non-const value, so its bytes are moved into the
                   // response instead of copied.
                   res.set_content(std::move(offer->bytes), "application/octet-stream");
               });
}
