"""Shared vocabulary of the Tarvessa tables: crew, ship, factions, stars."""

# The game: the exploration ship Lantern (明灯号) charts the Tarvessa Reach
# (塔维萨星域) and keeps what it finds in the Expedition Handbook (远征手册).

# key, name, Chinese name, role, Chinese role
CREW = [
    ("CAPTAIN", "Captain Rourke", "罗克舰长", "captain", "舰长"),
    ("PILOT", "Idris Kane", "伊德里斯·凯恩", "pilot", "驾驶员"),
    ("ENGINEER", "Mara Voss", "玛拉·沃斯", "chief engineer", "总工程师"),
    ("SCIENCE", "Dr. Lenn Okafor", "莱恩·奥卡福博士", "science officer", "科学官"),
    ("MEDIC", "Sana Ibarra", "莎娜·伊巴拉", "ship's medic", "随船医生"),
    ("QUARTERMASTER", "Tobias Reyn", "托拜厄斯·雷恩", "quartermaster", "军需官"),
    ("SALVAGER", "Jory Fenwick", "乔里·芬威克", "salvage lead", "打捞组长"),
    ("NAVIGATOR", "Ines Calloway", "伊内斯·卡洛韦", "navigator", "领航员"),
    ("ORRIN", "Orrin", "奥林", "ship intelligence", "舰载智能"),
]
# people met on the way; they speak in dialogue but are not crew
GUESTS = [
    ("BROKER", "Vell Maddox", "维尔·马多克斯", "salvage broker", "打捞掮客"),
    ("WARDEN", "Commander Hale", "黑尔指挥官", "Concord warden", "协约守望官"),
    ("RUSK", "Rusk", "拉斯克", "Cinder Clan chief", "余烬氏族首领"),
    ("ARCHIVIST", "Archivist Semet", "档案员塞梅特", "keeper of the Archive", "档案馆看守人"),
]
FIRSTNAME = {
    "CAPTAIN": ("Captain", "舰长"), "PILOT": ("Kane", "凯恩"), "ENGINEER": ("Mara", "玛拉"),
    "SCIENCE": ("Okafor", "奥卡福"), "MEDIC": ("Sana", "莎娜"), "QUARTERMASTER": ("Reyn", "雷恩"),
    "SALVAGER": ("Jory", "乔里"), "NAVIGATOR": ("Ines", "伊内斯"), "ORRIN": ("Orrin", "奥林"),
    "BROKER": ("Maddox", "马多克斯"), "WARDEN": ("Hale", "黑尔"), "RUSK": ("Rusk", "拉斯克"),
    "ARCHIVIST": ("Semet", "塞梅特"),
}

FACTIONS = [
    ("the Meridian Concord", "子午协约"),
    ("the Free Haulers' Guild", "自由货运公会"),
    ("the Cinder Clans", "余烬氏族"),
    ("the Archive", "档案馆"),
    ("the Sevren", "塞弗伦人"),
]
FACTION_SHORT = [("Concord", "协约"), ("Guild", "公会"), ("Clan", "氏族"), ("Archive", "档案馆")]

# Star names are built from syllables; the Chinese name transliterates the
# same syllables, so one system always carries the same Chinese name.
STAR_HEADS = [
    ("Ves", "维斯"), ("Ora", "奥拉"), ("Mar", "马尔"), ("Cal", "卡尔"), ("Ny", "尼"),
    ("Hel", "赫尔"), ("Zan", "赞"), ("Ery", "埃里"), ("Kor", "科尔"), ("Sil", "西尔"),
    ("Thal", "萨尔"), ("Ul", "乌尔"), ("Bre", "布雷"), ("Ash", "阿什"), ("Dra", "德拉"),
    ("Lio", "利奥"), ("Qua", "夸"), ("Rin", "林"), ("Sev", "塞夫"), ("Tyr", "提尔"),
    ("Vor", "沃尔"), ("Ix", "伊克斯"), ("Eld", "埃尔德"), ("Mor", "莫尔"), ("Pel", "佩尔"),
    ("Gal", "加尔"), ("Ost", "奥斯特"), ("Yan", "扬"), ("Kel", "凯尔"), ("Aud", "奥德"),
]
STAR_TAILS = [
    ("sar", "萨尔"), ("dun", "顿"), ("lin", "林"), ("ix", "伊克斯"), ("ara", "阿拉"),
    ("thos", "索斯"), ("mir", "米尔"), ("eon", "昂"), ("ka", "卡"), ("vel", "维尔"),
    ("rha", "拉"), ("os", "奥斯"), ("ene", "恩"), ("quis", "奎斯"), ("dor", "多尔"),
    ("une", "乌恩"), ("is", "伊斯"), ("ath", "阿斯"), ("ori", "奥里"), ("yth", "伊斯"),
    ("ant", "安特"), ("elle", "埃勒"), ("um", "乌姆"), ("ace", "阿斯"),
]
STAR_SUFFIX = [("", ""), ("", ""), ("", ""), ("", ""), (" Prime", "主星"), (" Minor", "次星"),
               (" Deep", "深域"), (" Gate", "之门")]
ROMAN = ["I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"]

STAR_CLASS = [
    ("red dwarf", "红矮星"), ("yellow dwarf", "黄矮星"), ("blue giant", "蓝巨星"),
    ("white dwarf", "白矮星"), ("orange dwarf", "橙矮星"), ("red giant", "红巨星"),
    ("binary pair", "双星系统"), ("neutron star", "中子星"), ("brown dwarf", "褐矮星"),
]
PLANET_KIND = [
    ("rocky world", "岩质行星"), ("gas giant", "气态巨行星"), ("ice world", "冰封行星"),
    ("ocean world", "海洋行星"), ("desert world", "荒漠行星"), ("lava world", "熔岩行星"),
    ("tundra world", "冻原行星"), ("barren moon", "荒芜卫星"), ("garden world", "宜居行星"),
    ("toxic world", "毒雾行星"), ("shattered world", "破碎行星"), ("storm world", "风暴行星"),
]
ATMOSPHERE = [
    ("no atmosphere", "没有大气"), ("a thin carbon dioxide atmosphere", "大气稀薄，以二氧化碳为主"),
    ("a dense nitrogen atmosphere", "大气浓密，以氮气为主"), ("a breathable atmosphere", "大气可供呼吸"),
    ("a corrosive sulfur atmosphere", "大气含有腐蚀性硫化物"), ("a methane haze", "笼罩着甲烷雾霭"),
    ("a layer of ammonia clouds", "覆盖着一层氨云"), ("a thin argon atmosphere", "大气稀薄，以氩气为主"),
]
TERRAIN = [
    ("glass dunes", "玻璃沙丘"), ("frozen seas", "冰冻海洋"), ("basalt canyons", "玄武岩峡谷"),
    ("salt flats", "盐滩"), ("crystal forests", "晶体森林"), ("sulfur vents", "硫磺喷口"),
    ("floating islands of pumice", "浮石漂岛"), ("endless ash plains", "无尽的灰烬平原"),
    ("ridges of black iron", "黑铁山脊"), ("warm shallow lagoons", "温暖的浅水潟湖"),
    ("collapsed lava tubes", "坍塌的熔岩管"), ("fields of ancient wreckage", "古老残骸遍布的原野"),
]
RESOURCE = [
    ("iridium", "铱"), ("helium-3", "氦-3"), ("titanium ore", "钛矿"), ("ice", "冰"),
    ("rare crystal", "稀有晶体"), ("cobalt", "钴"), ("graphite", "石墨"),
    ("Sevren alloy", "塞弗伦合金"), ("organic samples", "有机样本"), ("quartz", "石英"),
]

PHENOMENA = [
    ("Ion Storm", "离子风暴"), ("Gravity Well", "引力井"), ("Dark Nebula", "暗星云"),
    ("Pulsar Wake", "脉冲星尾流"), ("Solar Flare", "太阳耀斑"), ("Rogue Comet", "流浪彗星"),
    ("Radiation Belt", "辐射带"), ("Subspace Rift", "亚空间裂隙"), ("Debris Field", "残骸带"),
    ("Plasma Eddy", "等离子涡流"), ("Magnetar Pulse", "磁星脉冲"), ("Echo Zone", "回声区"),
]

FAUNA_HEAD = [
    ("Glassback", "玻璃背"), ("Ember", "余烬"), ("Silver", "银鳞"), ("Thorn", "棘刺"),
    ("Ash", "灰烬"), ("Storm", "风暴"), ("Lamp", "提灯"), ("Frost", "霜纹"), ("Deep", "深渊"),
    ("Hollow", "空壳"), ("Dune", "沙丘"), ("Veil", "纱翼"), ("Iron", "铁甲"), ("Tide", "潮汐"),
]
FAUNA_TAIL = [
    ("Drifter", "漂游者"), ("Crawler", "爬行者"), ("Strider", "跨步兽"), ("Moth", "蛾"),
    ("Leviathan", "巨兽"), ("Grazer", "食草兽"), ("Stalker", "潜猎者"), ("Shellback", "甲壳兽"),
    ("Glider", "滑翔兽"), ("Eel", "鳗"), ("Burrower", "掘穴兽"), ("Swarm", "虫群"),
]

MANUFACTURER = [
    ("Halden", "哈尔登"), ("Kessler", "凯斯勒"), ("Brightwater", "明水"), ("Veyra", "维拉"),
    ("Concord Arsenal", "协约兵工厂"), ("Guild Standard", "公会标准型"), ("Tannis", "坦尼斯"),
    ("Orlov-Marsh", "奥尔洛夫-马什"),
]
MARK = ["Mk I", "Mk II", "Mk III", "Mk IV", "Mk V"]

WRECKS = [
    ("a Guild ore hauler", "一艘公会运矿船"), ("a Concord patrol cutter", "一艘协约巡逻艇"),
    ("a Clan raider", "一艘氏族掠袭舰"), ("a Sevren seed vessel", "一艘塞弗伦播种舰"),
    ("an abandoned relay station", "一座废弃的中继站"), ("a derelict colony barge", "一艘被遗弃的殖民驳船"),
    ("a research platform", "一座科研平台"), ("a survey probe", "一台勘测探测器"),
    ("a cargo container", "一只货运集装箱"), ("a mining outpost", "一处采矿前哨"),
]

NUMBERS = [
    ("two", "两"), ("three", "三"), ("four", "四"), ("five", "五"), ("six", "六"),
    ("seven", "七"), ("eight", "八"), ("nine", "九"), ("ten", "十"), ("twelve", "十二"),
]


def starname(rng, used):
    """A new star system name as (English, Chinese), unique within used."""
    while True:
        h = rng.choice(STAR_HEADS)
        t = rng.choice(STAR_TAILS)
        s = rng.choice(STAR_SUFFIX)
        en = h[0] + t[0] + s[0]
        if en in used or en.startswith("Tarv"):
            continue
        used.add(en)
        return (en, h[1] + t[1] + s[1])


def faunaname(rng, used):
    while True:
        h = rng.choice(FAUNA_HEAD)
        t = rng.choice(FAUNA_TAIL)
        en = h[0] + " " + t[0]
        if en not in used:
            used.add(en)
            return (en, h[1] + t[1])


def fill(tpl, **slots):
    """Fill an (English, Chinese) template with (English, Chinese) slot values."""
    en = tpl[0].format(**{k: (v[0] if isinstance(v, tuple) else v) for k, v in slots.items()})
    zh = tpl[1].format(**{k: (v[1] if isinstance(v, tuple) else v) for k, v in slots.items()})
    return (en, zh)


def an(p):
    """The pair with the English indefinite article in front."""
    art = "an " if p[0][:1].lower() in "aeiou" else "a "
    return (art + p[0], p[1])


def cap(s):
    return s[:1].upper() + s[1:]


def row(key, text, char="", event="", clip="", suffix=True, bareqq=False):
    """One table row before numbering: key is the StringId without the
    NumberId suffix (suffix=False keeps it as it is)."""
    return {"key": key, "en": text[0], "zh": text[1], "char": char, "event": event,
            "clip": clip, "suffix": suffix, "bareqq": bareqq}
