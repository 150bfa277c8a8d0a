/*
 * Turns one typed line into calls on the server and a sentence for the operator. The line is split
 * into words, and the command branches are tried from top to bottom; each one checks its arguments
 * in its condition and returns as soon as it has acted. A line that fits no branch, whether the
 * command is unknown or an argument is bad, falls through to the help text. Notifications take
 * their bytes from the agent before the server sends them. The console itself holds only
 * references, so the server and agent must outlive it.
 */
#include "StreamingInstanceConsole.h"

#include "QuaselInstanceAgent.h"
#include "StreamingInstanceServer.h"
#include "ZentraCocoaError.h"

#include <QDateTime>
#include <QStringList>

namespace skyloom::simulator {

namespace {

// A day: longer is "until told".
constexpr quint32 kMaxSilenceSeconds = 24 * 60 * 60;

// Reads a decimal number from 0 to 4294967295. Empty text, a minus sign before a nonzero number,
// other characters or a larger number give nothing, and that is how the branches below reject a
// missing or malformed argument.
std::optional<quint32> number(const QString& text) {
    bool ok = false;
    const auto value = text.toUInt(&ok);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

} // namespace

StreamingInstanceConsole::StreamingInstanceConsole(StreamingInstanceServer& server, const QuaselInstanceAgent& agent)
    : fServer(server), fAgent(agent) {}

// The notification kinds are asked of the agent rather than written out here, so the list shown
// follows what the agent offers.
QString StreamingInstanceConsole::help() {
    return QStringLiteral("Commands:\n"
                          "  disconnect REASON              end every session with the reason (0-12)\n"
                          "  drop                           cut every connection, as a failing network does\n"
                          "  hold on|off                    leave introductions unanswered, or answer them\n"
                          "  silent SECONDS | silent on|off go silent (read, write and answer nothing, close\n"
                          "                                 nothing) for SECONDS or until told, or speak again\n"
                          "  throttle BYTES | throttle off  write at most BYTES a second, as a slow link\n"
                          "  frames BYTES | frames whole    send each message in frames of at most BYTES, or in\n"
                          "                                 one frame (the default)\n"
                          "  idle SECONDS | idle off        warn of an idle disconnect in SECONDS, or withdraw it\n"
                          "  fail COUNT CODE [MESSAGE]      refuse the next COUNT connects with CODE\n"
                          "  smartcard STATUS               report the smart-card status (0-6)\n"
                          "  audio RECORDING PLAYBACK       report the microphone and sound statuses (0-6)\n"
                          "  webcam STATUS                  report the webcam status (0-6)\n"
                          "  print FILE                     print a PDF file: announce it to the sessions\n"
                          "  reconnect-info on|off TIMEOUT TOKEN   extension data for the next connects\n"
                          "  close-channel NAMESPACE NAME   close a custom channel\n"
                          "  notify KIND                    send a data-channel notification: ") +
           QuaselInstanceAgent::notificationKinds().join(QStringLiteral(", ")) + QStringLiteral("\n  help");
}

// Runs of white space count as one separator here and the command is matched by exact case, so "
// hold   on " works but "Hold on" gives the help. A blank line does nothing and returns empty
// text.
QString StreamingInstanceConsole::execute(const QString& line) {
    const auto words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return {};
    }
    const auto& command = words.first();
    // A missing word reads as an empty string instead of running past the end of the list. The
    // empty string is neither "on" nor "off" nor a number, so conditions may ask for any argument
    // without checking the count first.
    const auto argument = [&](qsizetype index) {
        return index < words.size() ? words[index] : QString();
    };
    if (command == "disconnect" && number(argument(1))) {
        fServer.disconnectSessions(*number(argument(1)));
        return QStringLiteral("sessions ended with reason %1").arg(argument(1));
    }
    if (command == "drop" && words.size() == 1) {
        fServer.dropConnections();
        return QStringLiteral("connections dropped");
    }
    if (command == "hold" && (argument(1) == "on" || argument(1) == "off") && words.size() == 2) {
        fServer.holdGreetings(argument(1) == "on");
        return QStringLiteral("introductions %1").arg(argument(1) == "on" ? "held" : "answered");
    }
    if (command == "silent" && words.size() == 2 && (argument(1) == "on" || argument(1) == "off")) {
        fServer.setSilent(argument(1) == "on");
        return argument(1) == "on" ? QStringLiteral("silent until told") : QStringLiteral("speaking again");
    }
    // The bounds are checked before the conversion to milliseconds: the longest silence, 86400 s,
    // becomes 86400000 ms, which fits an int, while an unchecked count of seconds could overflow
    // it. Zero and anything above a day get the help text.
    if (command == "silent" && words.size() == 2 && number(argument(1)) && *number(argument(1)) > 0 &&
        *number(argument(1)) <= kMaxSilenceSeconds) {
        fServer.setSilent(true, static_cast<int>(*number(argument(1))) * 1000);
        return QStringLiteral("silent for %1 s").arg(argument(1));
    }
    if (command == "throttle" && words.size() == 2 && (argument(1) == "off" || number(argument(1)))) {
        // Zero stands for no limit, so "throttle 0" does the same as "throttle off" and gets the
        // same answer.
        const auto rate = argument(1) == "off" ? 0 : *number(argument(1));
        fServer.setWriteRate(rate);
        return rate == 0 ? QStringLiteral("writing at full speed")
                         : QStringLiteral("writing at most %1 bytes a second").arg(rate);
    }
    if (command == "frames" && words.size() == 2 && argument(1) == "whole") {
        fServer.setOutgoingFrameSize(std::nullopt);
        return QStringLiteral("each message in one frame");
    }
    // Zero is refused here, unlike for throttle, because a frame of no bytes could never carry a
    // message; whole messages are asked for by word.
    if (command == "frames" && words.size() == 2 && number(argument(1)) && *number(argument(1)) > 0) {
        fServer.setOutgoingFrameSize(*number(argument(1)));
        return QStringLiteral("messages in frames of at most %1 bytes").arg(argument(1));
    }
    if (command == "idle" && argument(1) == "off") {
        fServer.sendIdleWarning(std::nullopt);
        return QStringLiteral("idle warning withdrawn");
    }
    if (command == "idle" && number(argument(1))) {
        // The operator gives a delay but the server takes a moment in time, so the seconds are
        // added to the current UTC time: "idle 60" at 12:00:00 warns of 12:01:00.
        fServer.sendIdleWarning(QDateTime::currentDateTimeUtc().addSecs(*number(argument(1))));
        return QStringLiteral("idle warning sent");
    }
    // The code is signed and 64 bits wide, so number() cannot read it. When it is unreadable the
    // block is left without returning and the line ends at the help text.
    if (command == "fail" && number(argument(1)) && words.size() >= 3) {
        bool ok = false;
        const auto code = argument(2).toLongLong(&ok);
        if (ok) {
            // Everything from the fourth word on is the message, joined by single spaces: "fail 2
            // -5 Try later" refuses two connects with code -5 and the text "Try later".
            const auto message = words.mid(3).join(QLatin1Char(' '));
            fServer.failNextConnects(static_cast<int>(*number(argument(1))), code,
                                     message.isEmpty() ? QStringLiteral("Refused by the operator") : message);
            return QStringLiteral("the next %1 connects will be refused").arg(argument(1));
        }
    }
    if (command == "smartcard" && number(argument(1))) {
        fServer.setSmartcardStatus(*number(argument(1)));
        return QStringLiteral("smart-card status %1").arg(argument(1));
    }
    if (command == "audio" && number(argument(1)) && number(argument(2))) {
        fServer.setAudioStatus(*number(argument(1)), *number(argument(2)));
        return QStringLiteral("audio statuses %1 and %2").arg(argument(1), argument(2));
    }
    if (command == "webcam" && number(argument(1))) {
        fServer.setWebcamStatus(*number(argument(1)));
        return QStringLiteral("webcam status %1").arg(argument(1));
    }
    if (command == "print" && words.size() >= 2) {
        // The path is cut from the line as typed, not joined from the words, because splitting
        // would shrink repeated spaces inside a file name. Only the spaces around the path are
        // removed.
        return print(line.trimmed().mid(command.size()).trimmed());
    }
    // All four words are required even for "off", so a timeout and a token must be given then too.
    if (command == "reconnect-info" && (argument(1) == "on" || argument(1) == "off") && words.size() == 4) {
        fServer.setReconnectInfo(argument(1) == "on", argument(2).toLongLong(), argument(3));
        return QStringLiteral("reconnect info set");
    }
    if (command == "close-channel" && words.size() == 3) {
        fServer.closeChannel(argument(1), argument(2));
        return QStringLiteral("channel closed");
    }
    if (command == "notify" && words.size() == 2) {
        return notify(argument(1));
    }
    return help();
}

QString StreamingInstanceConsole::print(const QString& pdfPath) {
    const auto result = fServer.print(pdfPath);
    // The result holds either an error or the job's text. Ruling out the error first is what makes
    // the std::get below valid, since it throws when the other alternative is held.
    if (const auto* error = std::get_if<zentra::ZentraCocoaError>(&result)) {
        return QStringLiteral("not printed: %1").arg(error->localizedDescription());
    }
    return QStringLiteral("print job %1 announced").arg(std::get<QString>(result));
}

// An unknown kind sends nothing and is answered with the help, which lists the known ones. A known
// kind may still report 0 sessions, when none could be reached.
QString StreamingInstanceConsole::notify(const QString& kind) {
    const auto bytes = fAgent.notification(kind);
    if (!bytes) {
        return QStringLiteral("unknown notification %1\n").arg(kind) + help();
    }
    const auto reached =
        fServer.sendChannelMessage(QuaselInstanceAgent::kChannelNamespace, QuaselInstanceAgent::kChannelName, *bytes);
    return QStringLiteral("notification %1 sent to %2 sessions").arg(kind).arg(reached);
}

} // namespace skyloom::simulator
