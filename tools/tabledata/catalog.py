"""Items, ship modules, star systems and planets."""

from .words import (row, fill, cap, an, starname, ROMAN, STAR_CLASS, PLANET_KIND, ATMOSPHERE,
                    TERRAIN, RESOURCE, MANUFACTURER, MARK, WRECKS, FACTION_SHORT)

QUALITY = [
    ("Refined", "精炼"), ("Salvaged", "回收"), ("Damaged", "破损"), ("Pristine", "完好"),
    ("Ancient", "古代"), ("Military-grade", "军用级"), ("Prototype", "原型"), ("Corroded", "锈蚀"),
    ("Reinforced", "强化"), ("Stabilized", "稳定型"), ("High-purity", "高纯度"), ("Crude", "粗制"),
    ("Improved", "改良"), ("Superconducting", "超导"), ("Sealed", "密封"), ("Scorched", "焦黑"),
]
MATERIAL = [
    ("Iridium", "铱"), ("Titanium", "钛"), ("Graphene", "石墨烯"), ("Crystal", "晶体"),
    ("Ceramic", "陶瓷"), ("Carbon", "碳纤维"), ("Sevren", "塞弗伦"), ("Polymer", "聚合物"),
    ("Quartz", "石英"), ("Cobalt", "钴"), ("Copper", "铜"), ("Tungsten", "钨"), ("Glass", "玻璃"),
]
# noun, Chinese, what it is (lower case), kind used by the descriptions
NOUN = [
    ("Plating", "装甲板", "plating", "part"), ("Coil", "线圈", "coil", "part"),
    ("Capacitor", "电容器", "capacitor", "part"), ("Lens", "透镜", "lens", "part"),
    ("Core", "核心", "core", "part"), ("Circuit Board", "电路板", "circuit board", "part"),
    ("Conduit", "导管", "conduit", "part"), ("Valve", "阀门", "valve", "part"),
    ("Canister", "储罐", "canister", "container"), ("Shard", "碎片", "shard", "relic"),
    ("Relay", "继电器", "relay", "part"), ("Servo", "伺服器", "servo", "part"),
    ("Gyroscope", "陀螺仪", "gyroscope", "part"), ("Filter", "滤芯", "filter", "part"),
    ("Beacon", "信标", "beacon", "device"), ("Data Slate", "数据板", "data slate", "device"),
    ("Power Cell", "能量电池", "power cell", "device"), ("Idol", "神像", "idol", "relic"),
    ("Tablet", "石板", "tablet", "relic"), ("Strut", "支架", "strut", "part"),
]
ORIGIN = WRECKS + [
    ("the ice fields of a dead moon", "一颗死寂卫星的冰原"),
    ("a Sevren vault", "一座塞弗伦宝库"),
    ("a broker's back room", "一名掮客的密室"),
    ("the debris ring of a gas giant", "一颗气态巨行星的碎片环"),
    ("a Clan scrap market", "一处氏族废品市场"),
]
STATE = [
    ("The casing is cracked, but the inside still holds.", "外壳有裂痕，但内部依然完好。"),
    ("It still carries the serial marks of its maker.", "上面还留着制造商的序列号。"),
    ("Someone scratched a name into the side.", "有人在侧面刻了一个名字。"),
    ("It hums faintly when held near a power source.", "靠近电源时会发出微弱的嗡鸣。"),
    ("It has been patched at least twice.", "它至少被修补过两次。"),
    ("Frost still clings to the seams.", "接缝处仍结着霜。"),
    ("The surface is pitted by micrometeorites.", "表面布满微陨石撞出的凹坑。"),
    ("It is lighter than it looks.", "它比看上去要轻。"),
    ("The seal has never been broken.", "密封从未被打开过。"),
    ("Soot covers most of it.", "大部分表面覆盖着烟灰。"),
    ("It is warm to the touch, for no clear reason.", "摸上去是温热的，原因不明。"),
    ("Its markings match no registry in the Reach.", "其标记与星域内任何登记记录都不符。"),
]
USE = {
    "part": [
        ("Can be refined at the workbench.", "可在工作台上精炼。"),
        ("Used in module repairs.", "用于模块维修。"),
        ("Engineers always want more of these.", "工程师们总是嫌这个不够多。"),
        ("Needed to upgrade drive and reactor modules.", "升级引擎和反应堆模块时需要。"),
        ("Brokers buy it by the crate.", "掮客们成箱收购。"),
        ("Can be broken down into raw materials.", "可分解为原材料。"),
    ],
    "container": [
        ("Its contents are unknown until opened at the workbench.", "在工作台打开之前，里面装着什么无人知晓。"),
        ("Worth more to a broker while it stays sealed.", "保持密封时在掮客那里更值钱。"),
        ("Can hold fuel or water once cleaned.", "清洗后可用于储存燃料或水。"),
    ],
    "relic": [
        ("The Archive pays well for relics like this.", "档案馆会为这样的遗物出高价。"),
        ("Dr. Okafor will want to study it.", "奥卡福博士一定想研究它。"),
        ("Its purpose is not understood.", "它的用途至今无人理解。"),
        ("The Clans consider such things bad luck.", "氏族认为这类东西会带来厄运。"),
    ],
    "device": [
        ("It may still hold readable data.", "里面可能还存有可读取的数据。"),
        ("Orrin can try to restore it.", "奥林可以尝试恢复它。"),
        ("Useful as a spare, or sold for parts.", "可留作备件，也可拆卖零件。"),
    ],
}
PROPERTY = [
    ("heat tolerance", "耐热性"), ("low weight", "轻便"), ("conductivity", "导电性"),
    ("strength", "强度"), ("purity", "纯度"), ("rarity", "稀有性"),
]
ITEM_DESC = [
    ("Recovered from {origin}. {state} {use}", "回收自{origin}。{state}{use}"),
    ("Salvage crews value this {noun} for its {prop}. {use}", "打捞队看重这种{noun}的{prop}。{use}"),
    ("Found in {origin}. {use}", "发现于{origin}。{use}"),
    ("{state} {use}", "{state}{use}"),
    ("{Anoun} of {fac} make. {state} {use}", "{fac}制造的{noun}。{state}{use}"),
    ("Taken from {origin}, this {noun} is prized for its {prop}. {use}",
     "这件{noun}取自{origin}，因其{prop}而备受珍视。{use}"),
]

MODULE_TYPE = [
    ("Survey Scanner", "勘测扫描仪", ("Extends scan range by {p}%.", "扫描范围提高{p}%。")),
    ("Jump Drive", "跃迁引擎", ("Extends jump range by {p}%.", "跃迁距离提高{p}%。")),
    ("Fusion Reactor", "聚变反应堆", ("Raises power output by {p}%.", "能源输出提高{p}%。")),
    ("Deflector Shield", "偏导护盾", ("Absorbs {p}% more damage before failing.", "失效前多吸收{p}%的伤害。")),
    ("Hull Plating", "船体装甲", ("Adds {p}% hull strength.", "船体强度提高{p}%。")),
    ("Cargo Bay", "货舱", ("Adds {p}% cargo space.", "货舱空间增加{p}%。")),
    ("Drone Bay", "无人机舱", ("Drones fly {p}% farther.", "无人机航程增加{p}%。")),
    ("Mining Laser", "采矿激光", ("Cuts ore {p}% faster.", "采矿速度提高{p}%。")),
    ("Salvage Arm", "打捞机械臂", ("Lifts {p}% heavier debris.", "可吊起重{p}%的残骸。")),
    ("Life Support", "生命维持系统", ("Oxygen lasts {p}% longer.", "氧气持续时间延长{p}%。")),
    ("Heat Sink", "散热器", ("Sheds heat {p}% faster.", "散热速度提高{p}%。")),
    ("Thruster Array", "推进器阵列", ("Turns {p}% faster.", "转向速度提高{p}%。")),
    ("Fuel Scoop", "燃料收集器", ("Gathers fuel {p}% faster near stars.", "在恒星附近收集燃料的速度提高{p}%。")),
    ("Research Lab", "研究实验室", ("Research takes {p}% less time.", "研究时间缩短{p}%。")),
    ("Medical Bay", "医疗舱", ("Injured crew recover {p}% faster.", "受伤船员恢复速度提高{p}%。")),
    ("Refinery", "精炼厂", ("Refining yields {p}% more material.", "精炼产出的材料增加{p}%。")),
    ("Comms Array", "通讯阵列", ("Hears distress calls {p}% farther away.", "可接收远{p}%的求救信号。")),
    ("Sensor Mast", "传感器桅杆", ("Reveals anomalies {p}% sooner.", "发现异常的速度提高{p}%。")),
]
MODULE_FLAVOR = [
    ("Reliable, if not exciting.", "可靠，但平平无奇。"),
    ("A favorite of Guild haulers.", "公会货运船员的心头好。"),
    ("Built for the Concord fleet and sold off as surplus.", "为协约舰队制造，后作为剩余物资出售。"),
    ("Runs hot under load.", "高负载时温度偏高。"),
    ("Hard to find spare parts for.", "很难找到备件。"),
    ("Mara swears by this model.", "玛拉对这个型号赞不绝口。"),
    ("Draws a lot of power.", "耗电量很大。"),
    ("Quiet and light.", "安静而轻巧。"),
    ("Clan crews strip these from every wreck they find.", "氏族船员会从每艘遇到的残骸上拆下这种模块。"),
    ("Older than most of the crew.", "比大多数船员年纪都大。"),
    ("Its maker went bankrupt years ago.", "它的制造商多年前就破产了。"),
    ("Needs a tune-up after every few jumps.", "每跃迁几次就需要调校一下。"),
]

STAR_DESC = [
    ("{Acls} with {n} planets. {hist}", "一颗{cls}，拥有{n}颗行星。{hist}"),
    ("{name} is {acls} at the edge of {fac} space. {hist}", "{name}是一颗位于{fac}势力边缘的{cls}。{hist}"),
    ("{Acls}. Its {n} worlds are mostly {kind}s. {hist}", "一颗{cls}。其{n}颗行星大多是{kind}。{hist}"),
    ("Charted long ago and rarely visited since. {Acls} with {n} planets.",
     "很久以前就已测绘，此后鲜有人造访。一颗拥有{n}颗行星的{cls}。"),
]
STAR_HIST = [
    ("Guild haulers use it as a fuel stop.", "公会货船把这里当作加油站。"),
    ("Concord patrols pass through every few weeks.", "协约巡逻队每隔几周经过一次。"),
    ("The Clans claim it, though nobody lives here.", "氏族宣称拥有这里，尽管无人居住。"),
    ("A Sevren beacon still pulses in its outer belt.", "一座塞弗伦信标仍在其外层小行星带中脉动。"),
    ("Three survey ships vanished here within a year.", "一年之内有三艘勘测船在此失踪。"),
    ("Its star flares without warning.", "其恒星会毫无征兆地爆发耀斑。"),
    ("The Archive lists it as a place of interest.", "档案馆将其列为值得关注的地点。"),
    ("A mining boom here ended badly.", "这里曾有一场采矿热潮，结局很惨。"),
    ("The old charts give it another name.", "旧星图上它叫另一个名字。"),
    ("Pilots say their instruments lie here.", "飞行员们说在这里仪表会骗人。"),
    ("Nothing here has been charted since the war.", "自战争以来这里的一切都未曾重新测绘。"),
]
PLANET_DESC = [
    ("{Akind} with {atmo}. Its surface is covered in {terrain}.", "一颗{kind}，{atmo}。地表覆盖着{terrain}。"),
    ("{Akind}. Scans show deposits of {res} beneath {terrain}.", "一颗{kind}。扫描显示{terrain}之下有{res}矿藏。"),
    ("{atmo_c}. Gravity {g} times standard. {terrain_c} stretch from pole to pole.",
     "{atmo_c}。重力为标准值的{g}倍。{terrain_c}从一极绵延到另一极。"),
    ("This {kind} orbits close to its star. Rich in {res}, but hot enough to melt lead.",
     "这颗{kind}离恒星很近。富含{res}，但温度高得足以熔化铅。"),
    ("{Akind} with {atmo}. Landing is possible, but the ground is unstable.",
     "一颗{kind}，{atmo}。可以着陆，但地面不稳。"),
    ("The {kind} is tidally locked. Its day side is a waste of {terrain}, the other lies in endless night.",
     "这颗{kind}被潮汐锁定。向阳面是一片{terrain}构成的荒原，背阳面永陷黑夜。"),
]


def items(rng, count):
    out, used = [], set()
    while len(out) < 2 * count:
        q, m, n = rng.choice(QUALITY), rng.choice(MATERIAL), rng.choice(NOUN)
        name = (q[0] + " " + m[0] + " " + n[0], q[1] + m[1] + n[1])
        if name[0] in used:
            continue
        used.add(name[0])
        use = rng.choice(USE[n[3]])
        more = rng.choice(USE[n[3]])
        if rng.random() < 0.35 and more != use:
            use = (use[0] + " " + more[0], use[1] + more[1])
        desc = fill(rng.choice(ITEM_DESC), origin=rng.choice(ORIGIN), state=rng.choice(STATE),
                    use=use, noun=(n[2], n[1]), Anoun=(cap(an((n[2], ""))[0]), n[1]), prop=rng.choice(PROPERTY),
                    fac=rng.choice(FACTION_SHORT))
        idx = len(out) // 2 + 1
        cat = n[3].upper()
        out.append(row("ID_ITEM_%s_%03d_NAME" % (cat, idx), name))
        out.append(row("ID_ITEM_%s_%03d_DESC" % (cat, idx), desc))
    return out


def modules(rng, count):
    out, used = [], set()
    while len(out) < 2 * count:
        mf, mk, mt = rng.choice(MANUFACTURER), rng.choice(MARK), rng.choice(MODULE_TYPE)
        en = "%s %s %s" % (mf[0], mk, mt[0])
        if en in used:
            continue
        used.add(en)
        zh = "%s %s %s" % (mf[1], mk, mt[1])
        p = 5 * (MARK.index(mk) + 1) + rng.choice([0, 2, 3, 5])
        effect = fill(mt[2], p=str(p))
        flavor = rng.choice(MODULE_FLAVOR)
        desc = (effect[0] + " " + flavor[0], effect[1] + flavor[1])
        idx = len(out) // 2 + 1
        key = "ID_MODULE_" + mt[0].upper().replace(" ", "_")
        out.append(row("%s_%03d_NAME" % (key, idx), (en, zh)))
        out.append(row("%s_%03d_DESC" % (key, idx), desc))
    return out


def stars(rng, systems, used):
    """Star system rows and planet rows; returns (rows, list of system names,
    list of planet names) so that codex, missions and dialogue can name them."""
    out, names, planets = [], [], []
    for i in range(1, systems + 1):
        name = starname(rng, used)
        names.append(name)
        n = rng.randint(2, 9)
        cls = rng.choice(STAR_CLASS)
        desc = fill(rng.choice(STAR_DESC), cls=cls, acls=an(cls), Acls=(cap(an(cls)[0]), cls[1]), n=(str(n), str(n)), hist=rng.choice(STAR_HIST),
                    name=name, fac=rng.choice(FACTION_SHORT[:3]), kind=rng.choice(PLANET_KIND))
        out.append(row("ID_STAR_SYSTEM_%03d_NAME" % i, name))
        out.append(row("ID_STAR_SYSTEM_%03d_DESC" % i, desc))
        for p in sorted(rng.sample(range(n), min(n, rng.randint(1, 3)))):
            pname = (name[0] + " " + ROMAN[p], name[1] + ROMAN[p])
            planets.append(pname)
            atmo = rng.choice(ATMOSPHERE)
            terrain = rng.choice(TERRAIN)
            g = "%.1f" % rng.uniform(0.2, 2.6)
            kind = rng.choice(PLANET_KIND)
            pdesc = fill(rng.choice(PLANET_DESC), kind=kind, Akind=(cap(an(kind)[0]), kind[1]), atmo=atmo,
                         atmo_c=(cap(atmo[0]), atmo[1]), terrain=terrain,
                         terrain_c=(cap(terrain[0]), terrain[1]), res=rng.choice(RESOURCE), g=(g, g))
            key = "ID_STAR_PLANET_%03d_%s" % (i, ROMAN[p])
            out.append(row(key + "_NAME", pname))
            out.append(row(key + "_DESC", pdesc))
    return out, names, planets
