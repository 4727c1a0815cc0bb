/*
 * Sorts a program's arguments in one pass from left to right, by exact spelling. Nothing is
 * printed or thrown here: mistakes are recorded in the result, and the caller must look at them
 * before it uses the options and names.
 */
#include "app/commandline.h"

namespace rvk {

namespace {

bool askshelp(const std::string& a, bool slashoptions) {
    return a == "--help" || a == "-h" || (slashoptions && a == "/?");
}

}  // namespace

request readrequest(const std::vector<std::string>& args, bool slashoptions) {
    for (const std::string& a : args) {
        if (askshelp(a, slashoptions)) return request::help;
        if (a == "--version") return request::version;
    }
    return request::run;
}

std::size_t commandline::count(std::string_view name) const {
    std::size_t n = 0;
    for (const option& o : options) n += o.name == name;
    return n;
}

const std::string* commandline::value(std::string_view name) const {
    // Searched from the back, so the last occurrence wins; the pointer is into options and lasts
    // only until that vector changes.
    for (auto o = options.rbegin(); o != options.rend(); ++o)
        if (o->name == name) return &o->value;
    return nullptr;
}

commandline readcommandline(const std::vector<std::string>& args, bool slashoptions,
                            std::initializer_list<optionrule> known) {
    commandline line;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options || ((a.size() < 2 || a[0] != '-') && !(slashoptions && a == "/?"))) {
            line.names.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        if (line.what == request::run && askshelp(a, slashoptions)) line.what = request::help;
        if (line.what == request::run && a == "--version") line.what = request::version;
        // A second request must also stop here, or it would be looked up below and recorded as
        // unknown.
        if (askshelp(a, slashoptions) || a == "--version") continue;
        const optionrule* rule = nullptr;
        for (const optionrule& r : known)
            if (r.name == a) rule = &r;
        if (!rule) {
            // Reading goes on, so a later --help still counts.
            if (line.unknown.empty()) line.unknown = a;
            continue;
        }
        if (!rule->value) {
            line.options.push_back({a, {}});
        } else if (i + 1 == args.size()) {
            // The option itself is not stored, so count() does not see it.
            line.valuemissing = true;
        } else {
            // The next argument is taken whatever it looks like: "--pos --all" stores "--all" as
            // the value.
            line.options.push_back({a, args[++i]});
        }
    }
    return line;
}

}  // namespace rvk
