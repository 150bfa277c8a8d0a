#pragma once

namespace skyloom {

// What a launch or start URL is, as the session service classifies it.
enum class URLType { ValidURL, InvalidURL, EucSamlStreamingUrl, SamlDomain };

} // namespace skyloom
