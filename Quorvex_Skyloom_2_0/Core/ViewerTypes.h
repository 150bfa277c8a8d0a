#pragma once

// The viewer's types that the application core's interfaces name. The viewer
// module defines them; the interfaces only pass them through.
namespace skyloom {

class MirelViewer;
class ViewerClientInfo;
class ViewerConfiguration;
class ViewerShortcut;
class ViewerRegionalSettings;
class ViewerRegionalSettingsMetadata;
enum class ViewerDisconnectReason;

} // namespace skyloom
