/*
 * Runs one match from the messages its clients send. A connection is opened, asks for an id, which
 * creates its player, and then sends state lines; Receive checks a line, applies it and answers
 * with a snapshot built for that client. Damage and shots wait on the players until a client's
 * next reply. The caller supplies the time as `now`, from which countdown, game and drain are
 * worked out. Each player's written records and the shared score tail are cached, so code that
 * changes what they show must mark them invalid.
 */
#include "server/protocol/Match.h"

#include <algorithm>
#include <cmath>

#include "protocol/Messages.h"
#include "protocol/WireNumbers.h"
#include "server/protocol/WireText.h"

namespace kestrune::server {

int DefaultTanks(int map) {
    static constexpr int tanks[] = {2, 1, 3, 4, 2};
    return map >= 0 && map < 5 ? tanks[map] : 0;
}

int DefaultPlanes(int map) {
    static constexpr int planes[] = {0, 0, 0, 2, 2};
    return map >= 0 && map < 5 ? planes[map] : 0;
}

Match::Match(MatchSettings settings, double startTime, Console console)
    : settings(std::move(settings)), startTime(startTime), console(std::move(console)) {
    // `this->` is needed because the parameter of the same name has been moved from. The lower
    // bounds of one second keep the cycle above zero for the divisions in Timer and Advance.
    this->settings.playerCap = std::clamp(this->settings.playerCap, 1, maxPlayersPerMatch);
    this->settings.countdownSeconds = std::clamp(this->settings.countdownSeconds, 1, 600);
    this->settings.gameSeconds = std::clamp(this->settings.gameSeconds, 1, 3600);
}

void Match::Log(const std::string& line) const {
    if (console) console(line);
}

// No player exists yet, and an old version is only noted: the refusal waits for RequestId, where
// there is a reply to carry it. `connectionHandles` and `connections` run in parallel, so both
// grow together.
int Match::Open(const ConnectRequest& request, std::string_view peer) {
    Connection connection;
    connection.name = CleanText(request.name, maxNameBytes);
    connection.side = request.side;
    connection.versionOk = VersionSupported(request.version);
    connection.peer = std::string(peer);
    int handle = nextHandle++;
    connectionHandles.push_back(handle);
    connections.push_back(std::move(connection));
    return handle;
}

// Negative while counting down, positive during a game, never zero. With a countdown of 30 and a
// game of 300, t = 0 gives -30, t = 29.5 gives -1, t = 30 gives 300 and t = 329.9 gives 1.
long long Match::Timer(double now) const {
    const double countdown = settings.countdownSeconds;
    const double cycle = countdown + settings.gameSeconds;
    double elapsed = std::max(0.0, now - startTime);
    double t = std::fmod(elapsed, cycle);
    if (t < countdown) return -static_cast<long long>(countdown - std::floor(t));
    return settings.gameSeconds - static_cast<long long>(std::floor(t - countdown));
}

Match::Connection* Match::FindConnection(int handle) {
    // A few connections a match: a scan of their handles is one cache line.
    auto it = std::find(connectionHandles.begin(), connectionHandles.end(), handle);
    return it == connectionHandles.end() ? nullptr
                                         : &connections[static_cast<std::size_t>(it - connectionHandles.begin())];
}

const Match::Connection* Match::FindConnection(int handle) const {
    return const_cast<Match*>(this)->FindConnection(handle);
}

// Brings the match up to `now` before scores are touched or shown. With a cycle of 330 s, 335 s
// elapsed is already game 1, but the timer reads -25, so the scores are reset only from 360 s on.
// If several games pass without a call, one reset covers them.
long long Match::Advance(double now) {
    const double cycle = static_cast<double>(settings.countdownSeconds) + settings.gameSeconds;
    double elapsed = std::max(0.0, now - startTime);
    auto game = static_cast<long long>(std::floor(elapsed / cycle));
    const long long timer = Timer(now);
    if (timer > 0 && game > lastGameStarted) {
        // A new game starts from zero; the finished game's totals stay up through the countdown.
        lastGameStarted = game;
        teamScores[0] = teamScores[1] = 0;
        for (auto& [id, player] : players) player.score = 0;
        tailValid = false;
    }
    return timer;
}

std::string Match::Lobby() const { return BuildLobby(settings.map, PlayersOnline(), settings.mode); }

std::vector<std::pair<std::string, int>> Match::Players() const {
    std::vector<std::pair<std::string, int>> out;
    out.reserve(players.size());
    for (const auto& [id, player] : players) out.emplace_back(player.name, player.team);
    return out;
}

long long Match::PlayerScore(unsigned id) const {
    auto it = players.find(id);
    return it == players.end() ? 0 : it->second.score;
}

unsigned Match::FreshId(int team) {
    // Even ids are team 1, odd ids team 2. Walk the team's ids in turn so a departed player's id
    // comes back only after every other one has been handed out.
    unsigned& next = nextId[team == 2 ? 1 : 0];
    // Steps of two keep a team's ids even or odd through the wrap, which holds as long as
    // `idRange` is even. Trying half the range visits each of the team's ids once.
    for (unsigned tries = 0; tries < idRange / 2; ++tries) {
        unsigned id = next;
        next = (next + 2) % idRange;
        if (!players.contains(id)) return id;
    }
    return idRange;  // unreachable while the player cap is far below the id range
}

namespace {

void IdReply(std::string& reply, int id, const MatchSettings& settings) {
    reply.clear();
    AppendIdMessage(reply, {id, settings.map, settings.mode});
}

}  // namespace

// Answers with an id or with a refusal code in the id's place. A refused connection stays open and
// may ask again, and may then succeed if a place has come free.
void Match::RequestId(Connection& connection, int handle, std::string& reply) {
    if (connection.playerId >= 0) {
        // Asked again (the reply may have been lost on its side): the same id, not a second player.
        return IdReply(reply, connection.playerId, settings);
    }
    // The version is tested first, so an old client is told so even when the match is also full.
    int refusal = 0;
    if (!connection.versionOk)
        refusal = idClientTooOld;
    else if (draining || PlayersOnline() >= settings.playerCap)
        refusal = idServerFull;
    if (refusal != 0) {
        IdReply(reply, refusal, settings);
        // The refusal is sent each time it applies, but logged and counted once per connection, so
        // a client that keeps asking does not swell the figures.
        if (!connection.refusalLogged) {
            connection.refusalLogged = true;
            const char* reason = refusal == idClientTooOld ? "client version too old"
                                 : draining                ? "server draining"
                                                           : "match full";
            // Draining and full share one code on the wire, so `draining` is what tells them apart
            // here.
            ++(refusal == idClientTooOld ? refusals.oldClient : draining ? refusals.draining : refusals.full);
            Log("refused " + connection.name + " from " + connection.peer + " on " + settings.label + ": " + reason);
        }
        return;
    }
    // Side 1 is team 2; every other value, including the 0 of an unreadable side, is team 1.
    int team = connection.side == 1 ? 2 : 1;
    unsigned id = FreshId(team);
    if (id >= idRange) return IdReply(reply, idServerFull, settings);
    Player player;
    player.id = id;
    player.team = team;
    player.handle = handle;
    player.name = connection.name.empty() ? "#" + std::to_string(id) : connection.name;
    connection.playerId = static_cast<int>(id);
    Log("join " + player.name + " from " + connection.peer + " on " + settings.label + ": id " + std::to_string(id) +
        ", team " + std::to_string(team));
    // The feed line needs the name, so it comes before the player is moved into the map.
    AddFeed(player.name + " joined the game");
    players.emplace(id, std::move(player));
    // The tail lists each player's score, so a new player makes it stale.
    tailValid = false;
    IdReply(reply, static_cast<int>(id), settings);
}

// Advance runs first, so a line that arrives just after a game begins counts towards that game and
// not the finished one. An unknown handle, a connection without a player or an unreadable line
// gets the invalid-format reply and changes no player.
void Match::Receive(int handle, std::string_view message, double now, std::string& reply) {
    const long long timer = Advance(now);
    Connection* found = FindConnection(handle);
    if (found == nullptr) {
        reply = invalidFormatMessage;
        return;
    }
    Connection& connection = *found;
    if (message == requestIdMessage) return RequestId(connection, handle, reply);

    auto playerIt = connection.playerId >= 0 ? players.find(static_cast<unsigned>(connection.playerId)) : players.end();
    if (playerIt == players.end()) {
        reply = invalidFormatMessage;
        return;
    }
    ClientState& state = incoming;
    // A result that tests true means the line could not be read. `incoming` is kept between calls
    // so that its storage can be reused.
    if (ParseStateLine(message, state, lineFields)) {
        reply = invalidFormatMessage;
        return;
    }
    // A vehicle number outside the map's lists would stop every client reading this record.
    if ((state.vehicleState == VehicleState::Tank && state.vehicleId >= settings.tanks) ||
        (state.vehicleState == VehicleState::Plane && state.vehicleId >= settings.planes)) {
        reply = invalidFormatMessage;
        return;
    }
    Player& player = playerIt->second;
    // A line over the rate limit is not applied, yet its sender still gets a snapshot.
    if (AdmitLine(player, now)) Apply(player, state, now, timer);
    BuildFor(player, timer, reply);
}

// 0 is a connection without a player, 1 a player with an id but no state yet, 2 one whose state
// line has been applied.
int Match::Stage(int handle) const {
    const Connection* connection = FindConnection(handle);
    if (connection == nullptr || connection->playerId < 0) return 0;
    auto player = players.find(static_cast<unsigned>(connection->playerId));
    if (player == players.end()) return 0;
    return player->second.ready ? 2 : 1;
}

// A token bucket: time since the last line adds tokens up to `lineBurst`, and an admitted line
// costs one. With 0.4 tokens left and 0.5 earned since, the line is refused, but the 0.9 stays for
// the next. Clamping at zero keeps a clock that steps back from taking tokens away.
bool Match::AdmitLine(Player& player, double now) {
    double elapsed = std::clamp(now - player.lastLine, 0.0, lineBurst);
    player.lastLine = now;
    player.lineTokens = std::min(lineBurst, player.lineTokens + elapsed * maxLinesPerSecond);
    if (player.lineTokens < 1) return false;
    player.lineTokens -= 1;
    return true;
}

// The order matters. CreditShots goes before ApplyDamage so that shots and the damage they did can
// arrive in one line, and before the swap because it compares the new weapon with the stored one.
// ApplyMessage needs the message that is cleared after it.
void Match::Apply(Player& player, ClientState& state, double now, long long timer) {
    if (state.shots > 0) {
        player.shotsTotal += std::min(state.shots, maxShotCount);
        ++player.reportCount;
    }
    CreditShots(player, state, now);
    bool newDeath = false;
    // During the countdown neither damage nor kills count, though chat still goes through.
    if (timer > 0) {
        ApplyDamage(player, state);
        newDeath = ApplyKill(player, state, now);
    }
    // A kill message comes with its killer's id; a repeat of a death already counted stays out of the feed.
    if (state.killerId < 0 || newDeath) ApplyMessage(player, state);
    // Both were used up above; clearing them before the swap keeps them out of the player's stored
    // state.
    state.damage.clear();
    state.message.clear();
    // The line read replaces the player's; the old one's storage takes the next line.
    std::swap(player.state, state);
    player.ready = true;
    // The cached texts were written from the state just replaced.
    for (auto& written : player.written) written.valid = false;
}

// Records how much damage the shooter's recent shots could have done, which ApplyDamage then
// spends. Entries are added in time order, so expired ones are found at the front.
void Match::CreditShots(Player& shooter, const ClientState& state, double now) {
    auto& credits = shooter.credits;
    while (!credits.empty() && now - credits.front().time > shotCreditSeconds) credits.pop_front();
    // A weapon number outside the configured list is worth nothing, so its shots earn no credit.
    auto ceiling = [this](int weapon) {
        return weapon >= 0 && static_cast<std::size_t>(weapon) < settings.damagePerShot.size()
                   ? settings.damagePerShot[static_cast<std::size_t>(weapon)]
                   : 0.0;
    };
    // Three shots with a weapon of 20 damage a shot add one credit of 60.
    long long shots = std::min(state.shots, maxShotsCountedForDamage);
    if (shots > 0) credits.push_back({now, static_cast<double>(shots) * ceiling(state.weapon)});
    // Field 10 is the weapon held when the line was sent; after a swap the last shot came from
    // the one held before.
    bool swapped = shooter.ready && state.weapon != shooter.state.weapon;
    // A swap is worth one shot of the earlier weapon. The minimum gap stops a client that changes
    // weapon in every line from earning credit without firing.
    if (swapped && now - shooter.lastSwapCredit >= minSecondsBetweenSwapCredits) {
        shooter.lastSwapCredit = now;
        credits.push_back({now, ceiling(shooter.state.weapon)});
    }
}

// Turns the shooter's claims into pending damage on the victims, never more in total than the
// credit left from CreditShots. A claim beyond the allowance is cut down, not refused.
void Match::ApplyDamage(Player& shooter, const ClientState& state) {
    if (state.damage.empty()) return;
    // Every claim draws on the same recent shots, oldest first, so listing a victim twice, many
    // victims or the same shots in a later line gains nothing.
    auto& credits = shooter.credits;
    double allowance = 0;
    for (const auto& credit : credits) allowance += credit.damage;
    // Takes from the oldest credit first: drawing 50 from credits of 20 and 60 removes the first
    // and leaves 30 in the second.
    auto draw = [&credits](double amount) {
        while (amount > 0 && !credits.empty()) {
            double taken = std::min(amount, credits.front().damage);
            credits.front().damage -= taken;
            amount -= taken;
            if (credits.front().damage <= 0) credits.pop_front();
        }
    };
    for (const DamageReport& report : state.damage) {
        if (allowance <= 0) break;
        // Written as a negated test so that NaN, which compares false with everything, is skipped
        // as well.
        if (!(report.damage > 0) || !std::isfinite(report.damage)) continue;
        // Checked before the cast to unsigned, where an outsized number could wrap round to a real
        // player's id.
        if (report.target < 0 || report.target >= static_cast<long long>(idRange)) continue;
        auto it = players.find(static_cast<unsigned>(report.target));
        if (it == players.end()) continue;
        Player& victim = it->second;
        // Skipped claims come before the draw, so they cost the shooter no credit.
        if (&victim == &shooter || victim.team == shooter.team || !victim.ready || victim.state.dying) continue;
        double dealt = std::min(report.damage, allowance);
        allowance -= dealt;
        draw(dealt);
        // Adds up until the victim's next snapshot, which shows the whole sum under the last
        // attacker's name. That name is a copy, so it outlives the attacker's leaving.
        victim.pendingDamage = std::min(victim.pendingDamage + dealt, damageLimit);
        victim.attackerName = shooter.name;
        victim.attackerId = shooter.id;
    }
}

// The victim reports its own death and names the killer. True means the death is new, not that it
// scored: an unknown killer, a suicide or a team kill returns true without points.
bool Match::ApplyKill(Player& victim, const ClientState& state, double now) {
    if (state.killerId < 0 || state.killerId >= static_cast<long long>(idRange)) return false;
    // A death is often followed by more lines with the same killer id; within this gap they count
    // as the same death.
    if (now - victim.lastDeath < minSecondsBetweenDeaths) return false;
    victim.lastDeath = now;
    auto it = players.find(static_cast<unsigned>(state.killerId));
    if (it == players.end()) return true;
    Player& killer = it->second;
    if (&killer == &victim || killer.team == victim.team) return true;
    killer.score = std::min(killer.score + 1, maxPlayerScore);
    long long& total = teamScores[killer.team == 2 ? 1 : 0];
    total = std::min(total + 1, maxTeamScore);
    tailValid = false;
    return true;
}

// Takes either a kill notice, when a killer id is given, or chat. Of a kill notice only the choice
// of verb is kept; of chat, only the text after the first colon.
void Match::ApplyMessage(Player& sender, const ClientState& state) {
    if (state.message.empty()) return;
    // Lines are rebuilt from the names the server knows, so nobody can speak or kill in
    // another player's name.
    if (state.killerId >= 0) {
        const std::string& text = state.message;
        // Has to come before the " blew up " test below, which this text would match too.
        if (text.find(" blew up self") != std::string::npos) return AddFeed(sender.name + " blew up self");
        auto it = state.killerId < static_cast<long long>(idRange) ? players.find(static_cast<unsigned>(state.killerId))
                                                                   : players.end();
        if (it == players.end()) return;
        const char* verb = text.find(" blew up ") != std::string::npos ? " blew up " : " killed ";
        return AddFeed(it->second.name + verb + sender.name);
    }
    std::size_t colon = state.message.find(':');
    if (colon == std::string::npos) return;
    std::string_view text = std::string_view(state.message).substr(colon + 1);
    if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    std::string clean = CleanText(text, maxChatBytes);
    // Also true for an empty string, so chat with nothing left after cleaning is dropped.
    if (clean.find_first_not_of(' ') == std::string::npos) return;
    AddFeed(sender.name + ": " + clean);
}

void Match::BeginDrain(double now) {
    if (draining) return;
    Advance(now);
    draining = true;
    drainStart = now;
    // The game running now plays to its end; a countdown is no game and ends the wait at once.
    const double countdown = settings.countdownSeconds;
    const double cycle = countdown + settings.gameSeconds;
    double t = std::fmod(std::max(0.0, now - startTime), cycle);
    // With a countdown of 30 and a game of 300, a drain begun at t = 100 ends 230 s later; one
    // begun at t = 10 sets the end to now.
    drainGameEnd = t >= countdown ? now + (cycle - t) : now;
    AddFeed(restartFeedLine);
}

// A drain is over when the running game has ended and the players have had the notice, either
// through a snapshot sent since the drain began or by `drainNoticeSeconds` passing. The time limit
// keeps a silent client from holding it up. An empty match is done at once.
bool Match::DrainDone(double now) const {
    if (!draining) return false;
    if (players.empty()) return true;
    bool told = now - drainStart >= drainNoticeSeconds ||
                std::all_of(players.begin(), players.end(), [](const auto& entry) { return entry.second.drainSeen; });
    return told && now >= drainGameEnd;
}

void Match::AddFeed(std::string line) {
    feed.push_back(std::move(line));
    while (feed.size() > feedLength) feed.pop_front();
}

// Returns the part of a player's record that is the same for every receiver, cached per cap. The
// shot count and the attacker differ by receiver or form, so they are left out and BuildFor puts
// them in at the two offsets found here.
const Match::Player::WrittenRecord& Match::Written(Player& player, int cap) {
    Player::WrittenRecord& written = player.written[cap];
    if (written.valid) return written;
    SnapshotRecord& record = recordScratch;
    CopyStateToRecord(player.state, record);
    record.id = static_cast<int>(player.id);
    record.name = player.name;
    // Without shots the field is a single character, which BuildFor skips when it puts the real
    // count in.
    record.hasShots = false;
    record.damage = 0;
    record.hasAttacker = false;
    written.text.clear();
    AppendSnapshotRecord(written.text, record, cap, false);
    // Fields 0 to 12 are numbers, so the separators before them are the record's first ones.
    int separators = 0;
    // `shotAt` is the position just after the eighth '=', while `attackerAt` is that of the
    // thirteenth '=' itself, so the attacker goes in before it.
    for (std::size_t i = 0; i < written.text.size(); ++i) {
        if (written.text[i] != '=') continue;
        ++separators;
        if (separators == 8) written.shotAt = i + 1;
        if (separators == 13) {
            written.attackerAt = i;
            break;
        }
    }
    written.valid = true;
    return written;
}

// Builds the reply and also uses up what it reports: it moves the receiver's shot marks forward
// and clears its pending damage. Calling it without sending the result would lose both.
void Match::BuildFor(Player& receiver, long long timer, std::string& reply) {
    outgoing.clear();
    for (auto& [key, other] : players) {
        if (&other == &receiver || !other.ready) continue;
        const unsigned id = key;  // a plain copy: lambdas below cannot capture a structured binding in C++20
        long long shots = 0;
        auto seen = std::find_if(receiver.shotsSeen.begin(), receiver.shotsSeen.end(),
                                 [&](const auto& entry) { return entry.first == id; });
        if (seen == receiver.shotsSeen.end()) {
            // Shots from before the receiver first saw this player are never replayed.
            receiver.shotsSeen.emplace_back(id, other.shotsTotal);
        } else {
            // If the other player's total is 12 and the receiver last saw 9, it is sent 3 now, and
            // the mark moves to 12.
            shots = std::max(0LL, other.shotsTotal - seen->second);
            seen->second = other.shotsTotal;
        }
        Outgoing& entry = outgoing.emplace_back();
        // A pointer into `players`, good until the end of this call because nothing is added or
        // removed meanwhile.
        entry.player = &other;
        char* end = entry.shot;
        if (shots > 0) {
            end = WriteInteger(end, std::min(shots, maxShotCount));
            *end++ = '|';
            end = WriteInteger(end, other.reportCount % shotCodeRange);
        } else {
            *end++ = '0';
        }
        entry.shotBytes = static_cast<std::size_t>(end - entry.shot);
        // Others' records carry only their last attacker, with no amount: the damage is the receiver's.
        entry.attackerBytes = 0;
        if (other.attackerId >= 0)
            entry.attackerBytes = static_cast<std::size_t>(
                WriteInteger(entry.attacker, static_cast<int>(other.attackerId)) - entry.attacker);
    }

    // The own record always has the attacker's two parts, empty while no damage is reported.
    SnapshotRecord& ownInput = ownRecord;
    ownInput.id = static_cast<int>(receiver.id);
    ownInput.name = receiver.name;
    const bool damaged = receiver.pendingDamage > 0;
    ownInput.damage = damaged ? receiver.pendingDamage : 0;
    ownInput.hasAttacker = true;
    if (damaged)
        ownInput.attackerName = receiver.attackerName;
    else
        ownInput.attackerName.clear();
    ownInput.attackerId = damaged ? static_cast<int>(receiver.attackerId) : -1;

    // The tail is the same for every receiver, so it is written again only when the timer or
    // something it lists has changed. The ids -1 and -2 stand for the two teams' totals.
    if (!tailValid || tailTimer != timer) {
        scoreItems.clear();
        scoreItems.push_back({-1, teamScores[0]});
        scoreItems.push_back({-2, teamScores[1]});
        for (const auto& [id, player] : players) scoreItems.push_back({static_cast<long long>(id), player.score});
        tail.clear();
        AppendSnapshotTail(tail, scoreItems, timer);
        tailTimer = timer;
        tailValid = true;
    }

    // The fullest form whose records fit with the tail, as BuildSnapshot chooses it.
    auto recordBytes = [this](const Outgoing& entry, int cap, bool attackers) {
        const Player::WrittenRecord& written = Written(*entry.player, cap);
        // The 1 taken off is the placeholder for the shots. A text of 100 bytes with shots "3|17"
        // makes 103; attacker "Bob" with id 12 adds two bars, three letters and two digits, 110 in
        // all. This has to match what the loop at the end appends.
        std::size_t bytes = written.text.size() - 1 + entry.shotBytes;
        if (attackers && entry.player->attackerId >= 0)
            bytes += 2 + entry.player->attackerName.size() + entry.attackerBytes;
        return bytes;
    };
    int form = 0;
    int ownCap = -1;
    for (; form <= 4; ++form) {
        const int cap = SnapshotCap(form);
        std::size_t size = 0;
        for (const Outgoing& entry : outgoing) size += recordBytes(entry, cap, form == 0) + 1;
        // The own record depends on the cap alone, so forms that share a cap share its text.
        if (cap != ownCap) {
            own.clear();
            AppendSnapshotRecord(own, ownInput, cap, true);
            ownCap = cap;
        }
        size += own.size() + 1;
        if (size + tail.size() <= maxMessageBytesOnWire) break;
    }
    // If no form fits, the last one is sent all the same; `own` already holds its text, since the
    // loop tried it last.
    if (form > 4) form = 4;

    const int cap = SnapshotCap(form);
    const bool attackers = form == 0;
    reply.clear();
    for (const Outgoing& entry : outgoing) {
        const Player::WrittenRecord& written = Written(*entry.player, cap);
        const std::string_view text = written.text;
        reply.append(text.substr(0, written.shotAt));
        reply.append(entry.shot, entry.shotBytes);
        reply.append(text.substr(written.shotAt + 1, written.attackerAt - written.shotAt - 1));
        if (attackers && entry.player->attackerId >= 0) {
            reply.push_back('|');
            reply.append(entry.player->attackerName);
            reply.push_back('|');
            reply.append(entry.attacker, entry.attackerBytes);
        }
        reply.append(text.substr(written.attackerAt));
        reply.push_back('+');
    }
    reply.append(own);
    reply.push_back('+');
    feedViews.assign(feed.begin(), feed.end());
    AppendFeedAndTail(reply, feedViews, tail);
    // Cleared only now that the own record has reported it, so each amount is shown once.
    receiver.pendingDamage = 0;
    if (draining) receiver.drainSeen = true;
}

// Removes the connection and, if it has one, its player. An unknown handle does nothing beyond
// Advance, so closing twice does no harm.
void Match::Close(int handle, double now) {
    Advance(now);
    auto handleIt = std::find(connectionHandles.begin(), connectionHandles.end(), handle);
    if (handleIt == connectionHandles.end()) return;
    const auto index = static_cast<std::size_t>(handleIt - connectionHandles.begin());
    Connection& connection = connections[index];
    if (connection.playerId >= 0) {
        auto player = players.find(static_cast<unsigned>(connection.playerId));
        if (player != players.end()) {
            // Copied because the erase below ends the iterator, while the clean-up after it still
            // needs the id.
            unsigned id = player->first;
            Log("leave " + player->second.name + " from " + connection.peer + " on " + settings.label + ": id " +
                std::to_string(id));
            AddFeed(player->second.name + " left the game");
            players.erase(player);
            tailValid = false;
            // Ids are handed out again, so a mark left behind would measure a later player's shots
            // against this one's total.
            for (auto& [otherId, other] : players)
                std::erase_if(other.shotsSeen, [&](const auto& entry) { return entry.first == id; });
        }
    }
    // The last entry fills the gap in both arrays, which keeps each handle at the index of its
    // connection. The test on `index` avoids moving the last connection onto itself.
    connectionHandles[index] = connectionHandles.back();
    connectionHandles.pop_back();
    if (index + 1 != connections.size()) connections[index] = std::move(connections.back());
    connections.pop_back();
}

}  // namespace kestrune::server
