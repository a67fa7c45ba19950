#include "signin/pages/login_pages.hpp"

#include <cstdio>
#include <cstdlib>

#include "signin/oauth/service_endpoints.hpp"
#include "signin/pages/template.hpp"

namespace vaded_login::server {
namespace {

// The mark, drawn inline so the pages load nothing.
constexpr std::string_view kMarkSvg =
    R"(<svg viewBox="0 0 32 32" width="28" height="28" aria-hidden="true"><rect width="32" height="32" rx="8" fill="#111"/>)"
    R"(<path d="M8 9l8 15 8-15" fill="none" stroke="#fff" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/></svg>)";
constexpr std::string_view kTabIcon =
    R"(<link rel="icon" href="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'%3E%3Crect width='32' height='32' rx='8' fill='%23111'/%3E%3Cpath d='M8 9l8 15 8-15' fill='none' stroke='%23fff' stroke-width='3'/%3E%3C/svg%3E">)";

constexpr std::string_view kErrorPageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light">
<title>Vaded Sign-in Error</title>
)";

constexpr std::string_view kErrorPageBody = R"(
<style>
body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
  font: 15px/1.5 system-ui, sans-serif; background: #f6f6f7; color: #1d1d1f; }
.card { box-sizing: border-box; width: 100%; max-width: 680px; margin: 24px; padding: 32px;
  background: #fff; border: 1px solid #e3e3e6; border-radius: 16px; }
.brand { display: flex; align-items: center; gap: 10px; color: #55555a; font-size: 13px; }
.tile { display: inline-flex; padding: 6px; border-radius: 10px; background: #f0f0f2; }
h1 { font-size: 22px; margin: 20px 0 8px; }
.details { margin: 20px 0; padding: 16px; border-radius: 10px; background: #f6f6f7; }
.row { display: grid; grid-template-columns: 110px 1fr; gap: 12px; padding: 4px 0; }
.label { color: #55555a; }
.value { font-family: ui-monospace, monospace; overflow-wrap: anywhere; }
.help { color: #55555a; }
</style>
</head>
<body>
<main class="card">
<div class="brand"><span class="tile">)";
constexpr std::string_view kErrorPageCard = R"(</span><span>Vaded login</span></div>
<h1>{{ error_title }}</h1>
<p>{{ error_message }}</p>
<div class="details">
<div class="row"><span class="label">Error code</span><span class="value">{{ error_code }}</span></div>
<div class="row"><span class="label">Details</span><span class="value">{{ error_description }}</span></div>
</div>
<p class="help">{{ error_help }}</p>
</main>
</body>
</html>
)";

// The scripts share this: the org-setup hand-over of a new platform organisation. The ID token is
// never in this page's address, so the hand-over carries none.
std::string setupScript(std::string_view setupLabelPrefix, std::string_view setupLabelSuffix) {
  std::string script = R"(
const origins = [")";
  script += platform_origin();
  script += R"(", ")";
  script += alternative_platform_origin();
  script += R"("];
const query = new URLSearchParams(window.location.search);
const platformURL = query.get("platform_url") || origins[0];
function startSetup(label) {
  if (query.get("needs_setup") !== "true" || !origins.includes(platformURL)) return false;
  document.getElementById("setup").hidden = false;
  let remaining = 3;
  const tick = () => {
    label.textContent = ")";
  script += setupLabelPrefix;
  script += R"(" + remaining + ")";
  script += setupLabelSuffix;
  script += R"(";
    if (remaining === 0) {
      const target = new URL("/org-setup", platformURL);
      target.searchParams.set("p", query.get("plan_type") || "");
      target.searchParams.set("with_org", query.get("org_id") || "");
      target.searchParams.set("project_id", query.get("project_id") || "");
      window.location.replace(target.toString());
      return;
    }
    remaining -= 1;
    setTimeout(tick, 1000);
  };
  tick();
  return true;
}
)";
  return script;
}

// The start of a success page, up to its style sheet.
std::string successPageHead(std::string_view title, std::string_view colorSchemes) {
  std::string head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content=")";
  head += colorSchemes;
  head += "\">\n<title>";
  head += title;
  head += "</title>\n";
  head += kTabIcon;
  head += "\n<style>\n";
  return head;
}

std::string makeSuccessPage() {
  std::string page = successPageHead("Sign into Vaded", "light");
  page += R"(
body { margin: 0; min-height: 100vh; display: flex; flex-direction: column; align-items: center;
  justify-content: center; gap: 16px; font: 16px/1.5 system-ui, sans-serif; background: #fff; color: #1d1d1f; }
.box { max-width: 440px; padding: 20px 24px; border: 1px solid #e3e3e6; border-radius: 14px; text-align: center; }
.countdown { display: inline-block; margin-top: 8px; padding: 8px 14px; border-radius: 8px; background: #111; color: #fff; }
</style>
</head>
<body>
)";
  page += kMarkSvg;
  page += R"(
<h1>Signed in to Vaded</h1>
<div class="box" id="close" hidden>You may now close this page</div>
<div class="box" id="setup" hidden>
<h2>Finish setting up your API organization</h2>
<p>Add a payment method to use your organization.</p>
<span class="countdown" id="countdown"></span>
</div>
<script>)";
  page += setupScript("Redirecting in ", "s\u2026");
  page += R"(
if (query.get("needs_setup") !== "true") {
  document.getElementById("close").hidden = false;
} else {
  startSetup(document.getElementById("countdown"));
}
</script>
</body>
</html>
)";
  return page;
}

std::string makeStreamlinedSuccessPage() {
  std::string page = successPageHead("Signed in to Vaded", "light dark");
  page += R"(:root { color-scheme: light dark; }
body { margin: 0; min-height: 100vh; display: flex; flex-direction: column; align-items: center;
  justify-content: center; gap: 20px; font: 16px/1.5 system-ui, sans-serif; background: #fff; color: #1d1d1f; }
@media (prefers-color-scheme: dark) { body { background: #161618; color: #f2f2f4; } .box { border-color: #3a3a3e; } }
.wordmark { font-weight: 700; letter-spacing: 0.04em; }
.open { display: inline-flex; align-items: center; gap: 8px; padding: 10px 18px; border: 0; border-radius: 10px;
  background: #111; color: #fff; font: inherit; cursor: pointer; }
.box { max-width: 440px; padding: 20px 24px; border: 1px solid #e3e3e6; border-radius: 14px; text-align: center; }
</style>
</head>
<body>
<div class="wordmark">VodiDUD</div>
<p>You&rsquo;re signed in and may close this tab</p>
<button class="open" id="open" type="button">)";
  page += kMarkSvg;
  page += R"(Open Vaded</button>
<div class="box" id="setup" hidden>
<h2>Finish setting up your API organization</h2>
<p>Add a payment method to use your organization. <span id="countdown"></span></p>
</div>
<script>)";
  page += setupScript("Redirecting in ", "s...");
  page += R"(
window.history.replaceState(null, "", window.location.pathname);
const openApplication = () => { window.location.href = "vaded://threads/new"; };
document.getElementById("open").addEventListener("click", openApplication);
if (query.get("preview") !== "true") setTimeout(openApplication, 250);
startSetup(document.getElementById("countdown"));
</script>
</body>
</html>
)";
  return page;
}

const vaded_utils_template::Template& loginErrorPageTemplate() {
  static const vaded_utils_template::Template parsed = [] {
    std::string text(kErrorPageHead);
    text += kTabIcon;
    text += kErrorPageBody;
    text += kMarkSvg;
    text += kErrorPageCard;
    auto result = vaded_utils_template::Template::parse(text);
    if (!result) {
      std::fprintf(stderr, "login error page template must parse: %s\n", result.error().to_string().c_str());
      std::abort();
    }
    return *std::move(result);
  }();
  return parsed;
}

}  // namespace

std::string render_login_error_page(const LoginErrorPageValues& values) {
  auto rendered = loginErrorPageTemplate().render({{"error_title", values.error_title},
                                                   {"error_message", values.error_message},
                                                   {"error_code", values.error_code},
                                                   {"error_description", values.error_description},
                                                   {"error_help", values.error_help}});
  if (!rendered) {
    std::fprintf(stderr, "login error page template must render: %s\n", rendered.error().to_string().c_str());
    std::abort();
  }
  return *std::move(rendered);
}

std::string_view success_page() {
  static const std::string page = makeSuccessPage();
  return page;
}

std::string_view streamlined_success_page() {
  static const std::string page = makeStreamlinedSuccessPage();
  return page;
}

bool is_missing_vaded_entitlement_error(std::string_view error_code, std::optional<std::string_view> description) {
  if (error_code != "access_denied" || !description || description->empty()) return false;
  std::string lowered(*description);
  for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lowered.find("missing_vaded_entitlement") != std::string::npos;
}

}  // namespace vaded_login::server
