#include "platform/business_errors/corvane_business_error_category.hpp"

#include <span>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Category = CorvaneBusinessErrorCategory;

// Inclusive ranges of codes; a single code is a range of one.
struct CodeRange {
  std::int64_t first;
  std::int64_t last;
};

struct CategoryCodes {
  Category category;
  std::span<const CodeRange> ranges;
};

constexpr CodeRange kAuthenticationRequiredCodes[] = {{608, 608}, {1215, 1215}, {5001, 5001}};
constexpr CodeRange kCredentialInvalidCodes[] = {{1001, 1003}, {1011, 1013}, {1018, 1018}};
constexpr CodeRange kNewPlanRequiredCodes[] = {{705, 707}};
constexpr CodeRange kUpgradeRequiredCodes[] = {{609, 609}, {616, 616}, {617, 617}, {700, 704}, {1102, 1102},
    {1107, 1107}, {1112, 1112}, {1113, 1113}, {1117, 1117}, {1118, 1118}, {1123, 1123}, {1124, 1124}, {1127, 1130},
    {1134, 1134}, {1137, 1137}, {1142, 1142}, {1518, 1518}, {3501, 3501}, {4000, 4000}, {5811, 5811}, {5812, 5812}};
constexpr CodeRange kUsageLimitedCodes[] = {{429, 429}, {610, 610}, {1101, 1101}, {1109, 1111}, {1114, 1114},
    {1122, 1122}, {1125, 1125}, {1131, 1131}, {1135, 1135}, {1136, 1136}, {1138, 1141}, {1144, 1144}, {1145, 1145},
    {1504, 1504}, {1706, 1706}, {3601, 3601}};
constexpr CodeRange kProviderAccessCodes[] = {{1103, 1103}, {1104, 1104}, {1108, 1108}, {3504, 3504}};
constexpr CodeRange kBusyCodes[] = {{750, 750}, {1501, 1501}, {1502, 1502}, {1505, 1505}, {1510, 1512}, {1514, 1514},
    {1515, 1515}, {1519, 1519}, {1520, 1520}, {2401, 2401}, {3105, 3105}, {3502, 3502}, {3503, 3503}, {3507, 3507}};
constexpr CodeRange kInvalidRequestCodes[] = {{600, 600}, {601, 601}, {604, 604}, {605, 605}, {613, 613}, {614, 614},
    {1000, 1000}, {1004, 1006}, {1009, 1009}, {1010, 1010}, {1019, 1019}, {1120, 1120}, {1205, 1205}, {1206, 1206},
    {1208, 1208}, {1209, 1209}, {1213, 1213}, {1214, 1214}, {1216, 1220}, {1401, 1401}, {1601, 1601}, {1602, 1602},
    {1605, 1605}, {1701, 1701}, {2009, 2009}, {2020, 2020}, {2402, 2402}, {3106, 3106}, {5005, 5005}};
constexpr CodeRange kInputLimitCodes[] = {{603, 603}, {606, 606}, {1121, 1121}, {1224, 1224}, {1802, 1802},
    {2003, 2005}, {3506, 3506}, {5501, 5501}};
constexpr CodeRange kCancelledCodes[] = {{607, 607}, {612, 612}, {1503, 1503}, {1506, 1506}, {1509, 1509},
    {1513, 1513}};
constexpr CodeRange kContentPolicyCodes[] = {{1115, 1115}, {1126, 1126}, {1132, 1132}, {1517, 1517}, {1801, 1801}};
constexpr CodeRange kModelUnavailableCodes[] = {{615, 615}, {3500, 3500}};
constexpr CodeRange kRegionUnavailableCodes[] = {{1610, 1610}};
constexpr CodeRange kUpdateRequiredCodes[] = {{1020, 1020}};
constexpr CodeRange kPaymentCodes[] = {{1201, 1201}, {1202, 1202}, {1210, 1210}, {1212, 1212}, {1221, 1221}};
constexpr CodeRange kPermissionCodes[] = {{403, 403}, {1203, 1203}, {1403, 1403}, {1606, 1606}, {3000, 3000},
    {5006, 5008}, {5104, 5104}};
constexpr CodeRange kNotFoundCodes[] = {{404, 404}, {2007, 2007}, {2021, 2021}, {3101, 3101}, {5102, 5102}};
constexpr CodeRange kConflictCodes[] = {{1008, 1008}, {1014, 1017}, {1133, 1133}, {1204, 1204}, {1211, 1211},
    {1222, 1222}, {1223, 1223}, {1234, 1234}, {1402, 1402}, {1703, 1703}, {1704, 1704}, {2006, 2006}};
constexpr CodeRange kServiceFailureCodes[] = {{-2, -2}, {-1, -1}, {500, 500}, {611, 611}, {1007, 1007}, {1116, 1116},
    {1119, 1119}, {1207, 1207}, {1301, 1301}, {1302, 1302}, {1507, 1507}, {1508, 1508}, {1516, 1516}, {1603, 1603},
    {1604, 1604}, {1702, 1702}, {1705, 1705}, {1720, 1720}, {1800, 1800}, {2001, 2001}, {2002, 2002}, {2008, 2008},
    {2010, 2019}, {3102, 3104}, {3505, 3505}, {5002, 5004}, {5009, 5009}, {5101, 5101}, {5103, 5103}, {5105, 5107}};

// A code listed under two categories stops the program when the table is built.
constexpr CategoryCodes kCodesByCategory[] = {
    {Category::authenticationRequired, kAuthenticationRequiredCodes},
    {Category::credentialInvalid, kCredentialInvalidCodes},
    {Category::newPlanRequired, kNewPlanRequiredCodes},
    {Category::upgradeRequired, kUpgradeRequiredCodes},
    {Category::usageLimited, kUsageLimitedCodes},
    {Category::providerAccess, kProviderAccessCodes},
    {Category::busy, kBusyCodes},
    {Category::invalidRequest, kInvalidRequestCodes},
    {Category::inputLimit, kInputLimitCodes},
    {Category::cancelled, kCancelledCodes},
    {Category::contentPolicy, kContentPolicyCodes},
    {Category::modelUnavailable, kModelUnavailableCodes},
    {Category::regionUnavailable, kRegionUnavailableCodes},
    {Category::updateRequired, kUpdateRequiredCodes},
    {Category::payment, kPaymentCodes},
    {Category::permission, kPermissionCodes},
    {Category::notFound, kNotFoundCodes},
    {Category::conflict, kConflictCodes},
    {Category::serviceFailure, kServiceFailureCodes},
};

std::unordered_map<std::int64_t, Category> buildCategoriesByCode() {
  std::unordered_map<std::int64_t, Category> categories;
  for (const auto& [category, ranges] : kCodesByCategory) {
    for (const auto& [first, last] : ranges) {
      for (std::int64_t code = first; code <= last; ++code) {
        if (!categories.emplace(code, category).second) {
          foundation::contractViolation("a business code in two categories");
        }
      }
    }
  }
  return categories;
}

}  // namespace

std::string_view rawValue(CorvaneBusinessErrorCategory category) { return foundation::caseName(category); }

std::optional<CorvaneBusinessErrorCategory> corvaneBusinessErrorCategoryFromRawValue(std::string_view text) {
  return foundation::caseFromName<Category>(text);
}

const std::unordered_map<std::int64_t, CorvaneBusinessErrorCategory>& corvaneKnownBusinessCodeCategories() {
  static const std::unordered_map<std::int64_t, CorvaneBusinessErrorCategory> categories = buildCategoriesByCode();
  return categories;
}

std::optional<CorvaneBusinessErrorCategory> corvaneBusinessErrorCategoryFromBusinessCode(std::int64_t businessCode) {
  const auto& categories = corvaneKnownBusinessCodeCategories();
  const auto found = categories.find(businessCode);
  if (found == categories.end()) return std::nullopt;
  return found->second;
}

}  // namespace wayfern
