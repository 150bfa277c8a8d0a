// A portal answer's body, decoded as the answer type the selector picks, then
// copied, described and encoded again as the client does with a decoded model.
#include "FuzzInput.h"

#include "Models/ApplicationModel.h"
#include "Models/CatalogModel.h"
#include "Models/EmptyResponseModel.h"
#include "Models/EndSessionModel.h"
#include "Models/GetFeedBackUrlResponseModel.h"
#include "Models/GetSessionsModel.h"
#include "Models/RegionalSettingResponseModel.h"
#include "Models/SendFeedBackModel.h"
#include "Models/StackModel.h"
#include "Models/ThemeModel.h"
#include "Models/UserSessionModel.h"
#include "Utilities/JsonUtility.h"

#include <exception>

namespace {

template <class Model> void exercise(const std::string& body) {
    const auto& json = skyloom::JsonUtility::shared();
    try {
        const auto model = json.decode<Model>(body);
        json.encode(model);
        json.clone(model);
        skyloom::json_detail::printedDescription(model);
    } catch (const std::exception&) {
    }
}

// The order is part of the seeds' format: never reorder, only append.
using Exercise = void (*)(const std::string&);
constexpr Exercise kAnswerTypes[] = {
    exercise<skyloom::UserSessionModel>,
    exercise<skyloom::GetSessionsModel>,
    exercise<skyloom::StackModel>,
    exercise<skyloom::ThemeModel>,
    exercise<skyloom::EndSessionModel>,
    exercise<skyloom::RegionalSettingResponseModel>,
    exercise<skyloom::EmptyResponseModel>,
    exercise<skyloom::ApplicationModel>,
    exercise<skyloom::GetFeedBackUrlResponseModel>,
    exercise<skyloom::SendFeedBackModel>,
    exercise<skyloom::CatalogModel>,
    exercise<nlohmann::json>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = skyloom::fuzz::FuzzInput::of(data, size);
    kAnswerTypes[input.selector % std::size(kAnswerTypes)](input.rest);
    return 0;
}
