#include "app/account/vodidud_connection/vodidud_rate_limit.hpp"

namespace wayfern {

foundation::Json toJSON(const VodiDUDRateLimit::Window& window) {
  return foundation::JsonObjectWriter()
      .setIfPresent("used_percent", window.used_percent)
      .setIfPresent("window_minutes", window.window_minutes)
      .setIfPresent("resets_at", window.resets_at)
      .done();
}

foundation::Decoded<VodiDUDRateLimit::Window> fromJSON(const foundation::Json& json,
                                                       foundation::JsonTag<VodiDUDRateLimit::Window>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  // Null (the sign-in program's way to say it has none) or absent: a window without a percentage.
  FOUNDATION_TRY(usedPercent, reader.optional<double>("used_percent"));
  FOUNDATION_TRY(windowMinutes, reader.optional<std::int64_t>("window_minutes"));
  FOUNDATION_TRY(resetsAt, reader.optional<double>("resets_at"));
  return VodiDUDRateLimit::Window{usedPercent, windowMinutes, resetsAt};
}

foundation::Json toJSON(const VodiDUDRateLimit& rateLimit) {
  return foundation::JsonObjectWriter()
      .setIfPresent("limit_id", rateLimit.limit_id)
      .setIfPresent("limit_name", rateLimit.limit_name)
      .setIfPresent("primary", rateLimit.primary)
      .setIfPresent("secondary", rateLimit.secondary)
      .done();
}

foundation::Decoded<VodiDUDRateLimit> fromJSON(const foundation::Json& json, foundation::JsonTag<VodiDUDRateLimit>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(limitID, reader.optional<std::string>("limit_id"));
  FOUNDATION_TRY(limitName, reader.optional<std::string>("limit_name"));
  FOUNDATION_TRY(primary, reader.optional<VodiDUDRateLimit::Window>("primary"));
  FOUNDATION_TRY(secondary, reader.optional<VodiDUDRateLimit::Window>("secondary"));
  return VodiDUDRateLimit{limitID, limitName, primary, secondary};
}

}  // namespace wayfern
