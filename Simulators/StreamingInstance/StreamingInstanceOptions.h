#pragma once

#include <QString>

namespace skyloom::simulator {

// What a simulated instance accepts: the one session it serves and the token that opens it, and the WebSocket path
// it listens on (empty: any path). Its display shows at most maxHeads heads of at most maxHeadWidth by
// maxHeadHeight pixels, drawing a new picture of each shown head every frameIntervalMs (0: as often as the client
// takes them), changed in small places or, with wholePictureChanges, all over. storageFolder is the folder it serves
// as remote storage (empty: none).
struct StreamingInstanceOptions {
    QString sessionId;
    QString authToken;
    QString webUrlPath;
    bool supportsRelativePosition = true;
    quint32 maxHeadWidth = 3840;
    quint32 maxHeadHeight = 2160;
    quint32 maxHeads = 4;
    int frameIntervalMs = 100;
    bool wholePictureChanges = false;
    QString storageFolder;
};

} // namespace skyloom::simulator
