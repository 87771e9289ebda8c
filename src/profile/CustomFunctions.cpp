/*
 * Looks up Chinese texts for English keys, hands clipboard and device questions to the platform,
 * and repairs broken UTF-8. The language setting is asked on each lookup, so a change takes effect
 * with the next text translated, while texts already fetched stay as they are. The one piece of
 * shared state is the translation table, which is built on first use and not changed afterwards.
 */
#include "src/profile/CustomFunctions.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "engine/platform/Platform.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace {

// A key must match the caller's string exactly, including the outer spaces in "Streak: " and "
// day(s)"; when one side is edited alone, the lookup misses and the English text appears. Marks
// such as "{name}" must be spelled the same in key and translation, because they are filled in
// after the lookup.
const std::unordered_map<std::string, std::string>& Table() {
    static const std::unordered_map<std::string, std::string> table{
        {"Join", "进入"},
        {"Online", "在线"},
        {"bot", "电脑"},
        {"Kestrune", "凯斯特鲁恩"},
        {"Streak: ", "签到："},
        {" day(s)", "天"},
        {"Unknown", "未知"},
        {"Shipment", "集装箱"},
        {"Warehouse", "仓库"},
        {"Desert", "沙漠"},
        {"Silencer", "消音"},
        {"Extended Mag", "扩容弹匣"},
        {"Town", "小城"},
        {"No Attachment", "无配件"},
        {"Default Scope", "高倍镜"},
        {"Red Dot", "红点"},
        {"ACOG", "小倍镜"},
        {"Village", "村庄"},
        {"TDM", "团战"},
        {"TDM (Hard)", "团战（困难）"},
        {"blew up", "炸死了"},
        {"blew up self", "炸死了自己"},
        {"killed", "击杀了"},
        {"joined the game", "进入了游戏"},
        {"left the game", "离开了游戏"},
        {"Server restarting", "服务器即将重启"},
        {"You", "你"},
        {"Team 1", "团队1"},
        {"Team 2", "团队2"},
        {"Level", "等级"},
        {"Victory!", "胜利！"},
        {"Defeat", "失败"},
        {"Draw match", "平局"},
        {"Game starts in:", "游戏即将开始："},
        {"FREE COINS!", "免费金币！"},
        {"xp", "经验"},
        {"Advert", "广告"},
        {"Connecting to", "正在连接"},
        {"Close", "关闭"},
        {"for", "配件给"},
        {"You received ", "你获得了"},
        {" coins!", "金币！"},
        {"No perks selected", "无技能"},
        {"Sleight of hand", "快速换弹夹"},
        {"Juggernaut", "增加防护"},
        {"Tighter grip", "狙击高手"},
        {"Sprinter", "跑步高手"},
        {"Deep impact", "大口径弹药"},
        {"Extra frag", "手榴弹玩家"},
        {"Respiration", "深度呼吸"},
        {"Double tap", "加速师"},
        {"P17C", "格洛克"},
        {"Deagle", "沙漠之鹰"},
        {"perk", "技能"},
        {"CHECK LATER", "明天再来看！"},
        {"Shop", "商店"},
        // The menu's preview caption of each side.
        {"Russia", "俄罗斯"},
        {"America", "美国"},
        {"Level up!", "升级！"},
        // The share sheet's subject: the game's title.
        {"Kestrune", "凯斯特鲁恩"},
        // The match HUD's death card, health and plane readout; "{…}" marks are filled in after
        // the lookup.
        {"Killed by {name} ({weapon})", "被{name}击杀（{weapon}）"},
        {"Killed by {name}", "被{name}击杀"},
        {"Blown up by {name}", "被{name}炸死"},
        {"You blew yourself up", "你炸死了自己"},
        {"You died", "你阵亡了"},
        {"Back in {seconds}", "{seconds} 秒后重生"},
        // The server browser's empty list.
        {"No answer from the server list at {host}", "服务器列表 {host} 没有应答"},
        {"No servers in this region", "此地区没有服务器"},
        {"Knife", "匕首"},
        {"Mounted Gun", "固定机枪"},
        {"Taken", "已占用"},
        {"Experience", "经验"},
        {"Coins", "金币"},
        {"Kills", "击杀"},
        {"Deaths", "阵亡"},
        {"Ping", "延迟"},
        {"Tank", "坦克"},
        {"Plane", "飞机"},
        {"Speed {speed}   Height {height}", "速度 {speed}   高度 {height}"},
    };
    return table;
}

// Writes the shortest UTF-8 form: U+FFFD takes the three-byte branch and becomes EF BF BD. It does
// not check for surrogates or values past U+10FFFF, so callers must pass a valid code point.
void AppendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t replacementCharacter = 0xFFFD;

}  // namespace

bool CustomFunctions::IsChinese() { return MyPlayerPrefs::GetString("language") == chineseLanguage; }

// The language is tested first, so the table is not even built until a Chinese text is wanted.
std::string CustomFunctions::TranslateText(const std::string& s) {
    if (!IsChinese()) return s;
    auto it = Table().find(s);
    return it == Table().end() ? s : it->second;
}

std::string CustomFunctions::GetServerVersion() { return "2.5"; }

bool CustomFunctions::GetIsMobile() { return engine::Platform::deviceType() == engine::DeviceType::Handheld; }

void CustomFunctions::CopyToClipboard(const std::string& s) { engine::Platform::SetClipboardText(s); }

std::string CustomFunctions::PasteFromClipboard() { return engine::Platform::GetClipboardText(); }

// Each round consumes at least one byte and appends one code point. The reserved size is only a
// first guess, since a single bad byte grows into the three bytes of U+FFFD.
std::string CustomFunctions::ConvertToUtf8(std::string_view str) {
    std::string out;
    out.reserve(str.size());
    std::size_t i = 0;
    const std::size_t n = str.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(str[i]);
        if (b0 < 0x80) {
            out += static_cast<char>(b0);
            ++i;
            continue;
        }
        // A surrogate half written out as three bytes is one broken character, not three.
        if (b0 == 0xED && i + 2 < n) {
            // ED A0 80, the encoded U+D800, gives one U+FFFD here. The general path would stop at
            // A0, which is above its limit of 9F for this lead byte, and then replace all three
            // bytes separately. An encoded surrogate pair gives two replacements, one for each
            // half.
            const auto b1 = static_cast<unsigned char>(str[i + 1]), b2 = static_cast<unsigned char>(str[i + 2]);
            if (b1 >= 0xA0 && b1 <= 0xBF && b2 >= 0x80 && b2 <= 0xBF) {
                AppendCodePoint(out, replacementCharacter);
                i += 3;
                continue;
            }
        }
        int length = 0;
        std::uint32_t cp = 0;
        // Second-byte bounds per lead byte exclude overlong forms, surrogates and values past U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII. The mask
        // keeps the lead byte's payload bits.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            // F4 8F BF BF is U+10FFFF, the last code point; a second byte of 90 would already mean
            // U+110000.
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            // Reached by stray continuation bytes and by C0, C1 and F5 to FF, which cannot start a
            // sequence. One byte is replaced and the scan resumes at the next.
            AppendCodePoint(out, replacementCharacter);
            ++i;
            continue;
        }
        // A maximal valid prefix of a broken sequence is replaced by one U+FFFD.
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const auto b = static_cast<unsigned char>(str[j]);
            const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
            // The offending byte is not consumed: j stays on it, so it is read again as a possible
            // start. E2 82 41 gives one U+FFFD followed by "A", where skipping the full length
            // would lose the letter.
            if (b < min || b > max) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC, the
            // euro sign.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok) {
            AppendCodePoint(out, cp);
        } else {
            AppendCodePoint(out, replacementCharacter);
        }
        // j is past the whole character on success, or at the first unused byte on failure.
        i = j;
    }
    return out;
}

}  // namespace kestrune
