"""Entries of the Expedition Handbook: star systems, fauna, phenomena,
factions, technology, history and the crew.  A body is a list of sentences;
extra() yields one more sentence that fits the entry, which is how the
generator lengthens entries."""

from .words import (fill, cap, an, FIRSTNAME, PHENOMENA, STAR_CLASS, TERRAIN, RESOURCE, FACTIONS, CREW, GUESTS,
                    faunaname)

SYSTEM_INTRO = [
    ("{name} is {acls} on the old Guild trade lanes.", "{name}是一颗位于公会旧商道上的{cls}。"),
    ("{name} is {acls} beyond the Ashen Line.", "{name}是灰烬线以外的一颗{cls}。"),
    ("{name} is {acls} with a wide belt of ice and dust.", "{name}是一颗拥有宽阔冰尘带的{cls}。"),
    ("The {name} system is centered on {acls}.", "{name}星系的中心是一颗{cls}。"),
]
SYSTEM_S = [
    ("{planet} is the only world here worth landing on.", "{planet}是这里唯一值得着陆的星球。"),
    ("A Concord listening post orbited {planet} until the war.", "战争爆发前，{planet}的轨道上有一座协约监听站。"),
    ("The outer belt is thick with wreckage from a battle nobody remembers.", "外层小行星带里满是一场早已被遗忘的战斗留下的残骸。"),
    ("Fuel is plentiful near the star, but so is radiation.", "恒星附近燃料充足，但辐射也很强。"),
    ("Survey records list {n} planets. The Lantern found one more.", "勘测记录列出了{n}颗行星。明灯号又发现了一颗。"),
    ("{fac} claims the system, but rarely patrols it.", "{fac}宣称拥有这个星系，却很少来巡逻。"),
    ("Clan raiders hide in the shadow of its largest world.", "氏族掠袭者藏身于其最大行星的阴影之中。"),
    ("The Archive keeps a sealed file on {name}.", "档案馆保存着一份关于{name}的密封档案。"),
    ("Its star is younger than most in the Reach.", "其恒星比星域内大多数恒星都要年轻。"),
    ("Signals from {name} were first picked up by a Guild hauler {y} years ago.", "{y}年前，一艘公会货船首次接收到来自{name}的信号。"),
    ("A Sevren ruin lies under the ice of {planet}.", "{planet}的冰层之下埋着一处塞弗伦遗迹。"),
    ("Deposits of {res} make {planet} a favorite of prospectors.", "{planet}蕴藏着{res}，深受勘探者青睐。"),
    ("The surface of {planet} is covered in {terrain}.", "{planet}的地表覆盖着{terrain}。"),
    ("Ships approaching {name} should expect heavy solar wind.", "接近{name}的舰船应做好应对强烈太阳风的准备。"),
    ("Kane calls the approach to {planet} the prettiest in the Reach.", "凯恩说飞向{planet}的航线是星域里最美的一条。"),
    ("There is no station here. Bring spare parts.", "这里没有空间站。请自带备件。"),
    ("An old colony charter for {planet} was never signed.", "{planet}的一份旧殖民特许状从未被签署。"),
    ("Two moons share one orbit around {planet}, a sight that draws tourists from far away.", "两颗卫星共用一条轨道环绕{planet}，这一奇景吸引着远方的游客。"),
    ("The jump point is {n} light-minutes from the star.", "跃迁点距恒星{n}光分。"),
    ("Every map of {name} made before the war places {planet} on the wrong side of the star.", "战前绘制的每一张{name}星图都把{planet}标在了恒星的另一侧。"),
    ("Brokers pay well for charts of its asteroid belt.", "掮客们愿为其小行星带的星图支付高价。"),
]
FAUNA_S = [
    ("The {name} was first logged on {planet}.", "{name}最早记录于{planet}。"),
    ("It lives among {terrain} and feeds at dusk.", "它生活在{terrain}之间，于黄昏时觅食。"),
    ("Adults grow to {n} meters in length.", "成年个体可长到{n}米长。"),
    ("Herds of up to {y} have been seen moving together.", "曾观察到多达{y}只的群体一同迁徙。"),
    ("Its shell refracts light, which makes it hard to see against the ground.", "它的外壳会折射光线，在地面上很难看清。"),
    ("It is harmless unless cornered.", "除非被逼入绝境，否则它不会伤人。"),
    ("Do not land near a nesting site. The adults will attack the hull.", "不要在巢穴附近着陆。成年个体会攻击船体。"),
    ("{crew} believes it senses magnetic fields.", "{crew}认为它能感知磁场。"),
    ("Tissue samples sell well to the Archive.", "组织样本在档案馆很好卖。"),
    ("It sleeps through the long winters, buried in the ground.", "漫长的冬季里它埋在地下沉睡。"),
    ("Its song can be heard on the hull microphones from orbit.", "在轨道上也能通过船体麦克风听到它的歌声。"),
    ("No two specimens share the same markings.", "没有两个个体拥有相同的斑纹。"),
    ("The Clans hunt it for its oil, which burns without smoke.", "氏族猎捕它以获取油脂，这种油燃烧时不冒烟。"),
    ("Its young drift on the wind for weeks before they land.", "幼体会随风漂荡数周才落地。"),
    ("It has no eyes, yet it always turns toward the drones.", "它没有眼睛，却总会转向无人机。"),
    ("Scans show a second heart, or something that works like one.", "扫描显示它有第二颗心脏，或是某种功能类似的器官。"),
    ("It was named by the first survey team, who did not stay long.", "它是由第一支勘测队命名的，他们没待多久就离开了。"),
    ("It eats {res} and leaves behind trails of fine dust.", "它以{res}为食，身后留下一道道细尘。"),
    ("A related species lives on {planet2}, though it is smaller and paler.", "{planet2}上生活着一个近缘物种，只是体型更小、颜色更浅。"),
    ("It can go {y} days without food.", "它可以{y}天不进食。"),
    ("Sana warns that its spines carry a mild toxin.", "莎娜警告说它的棘刺带有轻微毒素。"),
    ("It moves only when the wind drops.", "它只在风停时移动。"),
]
PHENOMENON_S = [
    ("It can stretch across {n} astronomical units.", "其范围可延伸至{n}个天文单位。"),
    ("Sensors fail inside it, and the jump drive will not charge.", "在其中传感器会失灵，跃迁引擎也无法充能。"),
    ("Guild pilots chart them and sell the charts to anyone who asks.", "公会飞行员会测绘它们，并把星图卖给任何想要的人。"),
    ("The first ship to study one up close was the Concord cutter Aster.", "第一艘近距离研究它的舰船是协约巡逻艇紫菀号。"),
    ("Orrin can predict its movement, but only a few hours ahead.", "奥林能预测它的移动，但只能提前几个小时。"),
    ("Its edges glow faintly in the ultraviolet.", "其边缘在紫外波段发出微光。"),
    ("Crews report headaches and strange dreams after passing through.", "船员们反映穿越之后会头痛、做怪梦。"),
    ("Dr. Okafor thinks the Sevren learned to steer them.", "奥卡福博士认为塞弗伦人学会了操控它们。"),
    ("It leaves behind a trail of charged dust rich in {res}.", "它会留下一条富含{res}的带电尘埃轨迹。"),
    ("The safest course is around it, never through.", "最安全的航线是绕过去，绝不要穿越。"),
    ("It was last observed near {system}.", "最近一次观测是在{system}附近。"),
    ("Its effects last about {n} days.", "其影响大约持续{n}天。"),
    ("Shields lose strength the longer a ship stays inside.", "舰船在其中停留越久，护盾就越弱。"),
    ("Radio chatter turns into a low whistle near its center.", "在其中心附近，无线电通话会变成低沉的哨音。"),
    ("The Clans use it to shake off pursuit.", "氏族利用它甩掉追兵。"),
    ("A probe sent into one near {system} came back {y} hours older than the ship that launched it.",
     "一台被送进{system}附近此类现象的探测器返回时，比发射它的舰船多经历了{y}个小时。"),
    ("It is harmless to the hull but hard on the crew.", "它对船体无害，但对船员是一种煎熬。"),
    ("Its pull is strongest at the edges, not the center.", "其引力在边缘最强，而不是中心。"),
    ("No two readings of it agree.", "对它的任何两次读数都不一致。"),
]
# handwritten entries: key, title, sentences; they grow with LORE_S sentences
FIXED = [
    ("FACTION_CONCORD", ("The Meridian Concord", "子午协约"), [
        ("The Concord is the union of the inner worlds, and the closest thing the Reach has to a government.", "协约是内层世界的联盟，也是星域中最接近政府的存在。"),
        ("Its wardens keep the trade lanes open and check every hold they can.", "其守望官负责维护商道畅通，并尽可能检查每一艘船的货舱。"),
        ("Survey charters are issued by the Concord, and so are the fines for flying without one.", "勘测许可证由协约颁发，无证飞行的罚单也由协约开出。"),
        ("Few wardens serve past the Ashen Line, where the Concord's maps stop.", "很少有守望官在灰烬线以外服役，协约的地图到那里就终止了。"),
    ]),
    ("FACTION_GUILD", ("The Free Haulers' Guild", "自由货运公会"), [
        ("The Guild moves ore, water and passengers between worlds that would not survive without them.", "公会在各个世界之间运送矿石、水和乘客，没有这些，那些世界将无法生存。"),
        ("A Guild contract is worth exactly what the Guild says it is.", "一份公会合同的价值，就是公会说它值多少。"),
        ("Its ships are slow, heavily armored and painted in bright yellow.", "公会的船速度慢、装甲厚，涂成鲜艳的黄色。"),
        ("Vell Maddox learned the salvage trade on Guild tugs before going out on her own.", "维尔·马多克斯在单干之前，是在公会的拖船上学会打捞这一行的。"),
    ]),
    ("FACTION_CLANS", ("The Cinder Clans", "余烬氏族"), [
        ("The Clans descend from miners left behind when the outer colonies were abandoned.", "氏族是外层殖民地被放弃时遗留下来的矿工的后代。"),
        ("They live on patched ships and hollowed asteroids, and they waste nothing.", "他们住在修修补补的船上和挖空的小行星里，从不浪费任何东西。"),
        ("To the Concord they are raiders. To each other they are family.", "在协约看来他们是掠袭者，而在彼此眼中他们是家人。"),
        ("A Clan debt is paid in favors, never in credits.", "欠氏族的债要用人情来还，从不用信用点。"),
    ]),
    ("FACTION_ARCHIVE", ("The Archive", "档案馆"), [
        ("The Archive collects knowledge of every kind and pays for it in credits or in answers.", "档案馆收集各种知识，以信用点或答案作为报酬。"),
        ("Its station drifts beyond the last charted star, and its address changes every year.", "它的空间站漂浮在最后一颗已测绘恒星之外，地址每年都会改变。"),
        ("Archivists take no side in the quarrels of the Reach.", "档案员们在星域的争端中从不站队。"),
        ("Every entry of this handbook can be sold to them.", "本手册的每个条目都可以卖给他们。"),
    ]),
    ("FACTION_SEVREN", ("The Sevren", "塞弗伦人"), [
        ("The Sevren built their cities across the Reach long before the first human ship arrived.", "早在第一艘人类舰船到来之前，塞弗伦人就已在星域各处建起了城市。"),
        ("Nobody knows what they looked like. They left no pictures of themselves.", "没人知道他们长什么样。他们没有留下任何自己的图像。"),
        ("Their ruins still draw power from somewhere, and some still answer to light.", "他们的遗迹仍在从某处汲取能量，有些还会对光线作出反应。"),
        ("The Archive believes they did not die out, but left.", "档案馆相信他们并没有灭绝，而是离开了。"),
    ]),
    ("TECH_JUMP_DRIVE", ("The Jump Drive", "跃迁引擎"), [
        ("A jump drive folds the distance between two points along a line of low gravity.", "跃迁引擎沿一条低引力线折叠两点之间的距离。"),
        ("It needs a long charge and a clear line, which is why ships jump from the edges of systems.", "它需要长时间充能和一条畅通的路线，所以舰船都从星系边缘起跳。"),
        ("Each jump wears the drive's coils a little more.", "每次跃迁都会让引擎线圈多磨损一点。"),
    ]),
    ("TECH_SCANNER", ("Survey Scanners", "勘测扫描仪"), [
        ("A survey scanner reads the light, heat and radio noise of everything in range.", "勘测扫描仪读取范围内一切物体的光、热和无线电噪声。"),
        ("A wide sweep finds signals. A deep scan tells you what they are.", "大范围扫描负责发现信号，深度扫描告诉你信号是什么。"),
        ("Ion storms and dense nebulae blind it.", "离子风暴和浓密星云会让它失明。"),
    ]),
    ("TECH_DRONES", ("Survey Drones", "勘测无人机"), [
        ("Drones go where the Lantern cannot: into caves, under ice and through the upper clouds of gas giants.", "无人机能去明灯号去不了的地方：洞穴里、冰层下，以及气态巨行星的上层云中。"),
        ("They are cheap to build and easy to lose.", "它们造价低廉，也很容易丢失。"),
        ("Jory names every one of them, and mourns each one.", "乔里给每一台都起了名字，也为每一台的损失而哀悼。"),
    ]),
    ("TECH_SALVAGE", ("Salvage", "打捞"), [
        ("Salvage is the trade of the outer Reach: a wreck is a mine that someone else already dug.", "打捞是外层星域的营生：一艘残骸就是别人已经挖好的矿。"),
        ("By Concord law a wreck belongs to whoever tags it first.", "根据协约法律，残骸归最先标记它的人所有。"),
        ("By Clan custom it belongs to whoever can hold it.", "而按照氏族习俗，谁能守住它，它就归谁。"),
    ]),
    ("TECH_ORRIN", ("Ship Intelligences", "舰载智能"), [
        ("Ship intelligences like Orrin run the thousand small systems that keep a crew alive.", "像奥林这样的舰载智能负责运行维持船员生存的上千个小系统。"),
        ("They are not supposed to have opinions. Orrin has several.", "按理说它们不该有主见。奥林却有好几个。"),
        ("Orrin was installed on the Lantern before any of her current crew came aboard.", "早在现在的船员登船之前，奥林就已经安装在明灯号上了。"),
    ]),
    ("HISTORY_WAR", ("The Quiet War", "静默战争"), [
        ("The Quiet War was fought between the Concord and the outer colonies over the right to the Sevren ruins.", "静默战争是协约与外层殖民地之间为争夺塞弗伦遗迹的权利而进行的战争。"),
        ("It was called quiet because both sides agreed never to speak of what was found.", "它之所以被称为静默战争，是因为双方约定永远不提起在遗迹中发现的东西。"),
        ("It ended with the Ashen Line, and with the colonies left to fend for themselves.", "战争以划定灰烬线告终，外层殖民地从此只能自生自灭。"),
    ]),
    ("HISTORY_LANTERN", ("The Lantern", "明灯号"), [
        ("The Lantern began her life as a Concord survey ship and has changed hands four times since.", "明灯号最初是一艘协约勘测船，此后四度易主。"),
        ("Her hull is older than her engines, and her engines are older than her crew.", "她的船体比引擎老，引擎又比船员老。"),
        ("She was named for the light she carried on her bow, which still works.", "她因船首那盏灯而得名，那盏灯至今仍然亮着。"),
    ]),
    ("HISTORY_ASHEN_LINE", ("The Ashen Line", "灰烬线"), [
        ("The Ashen Line marks the edge of Concord space, drawn in the treaty that ended the Quiet War.", "灰烬线标志着协约势力的边界，划定于结束静默战争的条约之中。"),
        ("Beyond it lie the abandoned colonies, the Clan holds and most of the Sevren ruins.", "线外是被遗弃的殖民地、氏族的据点，以及大部分塞弗伦遗迹。"),
        ("Crossing it is not illegal. Coming back with cargo often is.", "越过灰烬线并不违法，但带着货物回来往往违法。"),
    ]),
]
LORE_S = [
    ("Most of what is known comes from Guild logs.", "已知的信息大多来自公会的航行日志。"),
    ("The Archive has asked for more recent readings.", "档案馆希望获得更新的读数。"),
    ("Older records disagree on the details.", "较早的记录在细节上说法不一。"),
    ("Dr. Okafor has added his own notes to this entry.", "奥卡福博士为本条目补充了自己的笔记。"),
    ("Clan stories tell it differently.", "氏族的传说对此有不同的说法。"),
    ("Orrin flags parts of this entry as uncertain.", "奥林将本条目的部分内容标记为存疑。"),
    ("Concord charts from before the war say little more.", "战前的协约星图也没有提供更多信息。"),
    ("The crew argue about it often.", "船员们经常为此争论。"),
    ("Some of it is rumor, and the handbook says so.", "其中有些只是传闻，手册对此如实注明。"),
    ("Ines keeps a list of questions about it that nobody can answer.", "伊内斯为此列了一张谁也回答不了的问题清单。"),
]
CREW_BIO = {
    "CAPTAIN": [("You bought the Lantern with every credit you had, and a few you did not.", "你用自己所有的信用点，外加一些借来的钱，买下了明灯号。")],
    "PILOT": [("Kane flew Concord cutters until he was grounded for flying them too well.", "凯恩曾驾驶协约巡逻艇，直到因为飞得太好而被停飞。")],
    "ENGINEER": [("Mara grew up on a Clan ship and can fix anything that was built to be broken.", "玛拉在氏族船上长大，任何生来就会坏的东西她都能修好。")],
    "SCIENCE": [("Dr. Okafor left a chair at the Archive to see the ruins he had only read about.", "奥卡福博士放弃了档案馆的职位，只为亲眼看看他只在书中读到过的遗迹。")],
    "MEDIC": [("Sana served on a Guild hospital ship during the plague years.", "瘟疫年间，莎娜曾在一艘公会医疗船上服务。")],
    "QUARTERMASTER": [("Reyn knows the price of everything in the Reach, and the value of most of it.", "雷恩知道星域里每样东西的价格，也知道其中大多数东西的价值。")],
    "SALVAGER": [("Jory was born in a scrapyard and has never met a wreck he did not like.", "乔里出生在废料场，从没遇到过他不喜欢的残骸。")],
    "NAVIGATOR": [("Ines charted half the old Guild lanes before she turned twenty.", "伊内斯不到二十岁就测绘了公会旧商道的一半。")],
    "ORRIN": [("Orrin is the Lantern's intelligence. It claims to remember her first captain.", "奥林是明灯号的舰载智能。它声称记得她的第一任舰长。")],
    "BROKER": [("Vell Maddox buys salvage at the edge of the Reach and asks no questions about where it came from.", "维尔·马多克斯在星域边缘收购打捞物，从不过问货物的来路。")],
    "WARDEN": [("Commander Hale guards the Ashen Line with one ship and a great deal of patience.", "黑尔指挥官凭一艘船和极大的耐心守卫着灰烬线。")],
    "RUSK": [("Rusk speaks for the largest of the Cinder Clans, and rarely speaks at all.", "拉斯克是最大的余烬氏族的代言人，却很少开口。")],
    "ARCHIVIST": [("Archivist Semet is the Archive's voice on the frontier, and its ears.", "档案员塞梅特是档案馆在边疆的喉舌，也是它的耳目。")],
}
CAPTAIN_S = [
    ("You hold a survey charter that may or may not still be valid.", "你持有一份也许仍然有效、也许早已失效的勘测许可证。"),
    ("Your crew signed on for a share of whatever the Lantern brings home.", "你的船员签约时约定，明灯号带回的一切都有他们的一份。"),
    ("You have crossed the Ashen Line {y} times.", "你已经越过灰烬线{y}次了。"),
    ("Your last ship was lost near {system}. You do not talk about it.", "你上一艘船在{system}附近失事。你从不提起这件事。"),
    ("You owe the Guild more than the Lantern is worth.", "你欠公会的钱比明灯号本身还值钱。"),
]
CREW_S = [
    ("{first} joined the Lantern at {system}.", "{first}在{system}登上了明灯号。"),
    ("{first} keeps a small garden in the cargo hold.", "{first}在货舱里养着一个小花园。"),
    ("{first} has not been home in {y} years.", "{first}已经{y}年没回家了。"),
    ("{first} plays cards with the crew and cheats badly.", "{first}常和船员们打牌，作弊的手法很拙劣。"),
    ("{first} does not talk about the war.", "{first}从不谈论那场战争。"),
    ("{first} owes Vell Maddox a favor.", "{first}欠维尔·马多克斯一个人情。"),
    ("{first} sleeps less than anyone aboard.", "{first}是船上睡得最少的人。"),
    ("{first} has a sister on {planet}.", "{first}有个姐妹住在{planet}。"),
    ("{first} reads old Concord novels between jumps.", "{first}在跃迁间隙读旧时的协约小说。"),
    ("{first} once crossed the Ashen Line on foot, or so the story goes.", "据说{first}曾经徒步越过灰烬线。"),
]


class entry:
    """One handbook entry: a title and a list of (English, Chinese) sentences."""

    def __init__(self, key, title, sentences, pool, slots):
        self.key, self.title, self.sentences = key, title, list(sentences)
        self.pool, self.slots = pool, slots
        self.breaks = set()
        self.origin = {}

    def extra(self, rng):
        """A sentence from a template of the pool that the entry does not use
        yet, or None when every template is in use."""
        used = {self.origin.get(s) for s in self.sentences}
        free = [i for i in range(len(self.pool)) if i not in used]
        if not free:
            return None
        i = rng.choice(free)
        s = fill(self.pool[i], **self.slots(rng))
        self.origin[s] = i
        return s

    def body(self):
        en, zh = [], []
        for i, s in enumerate(self.sentences):
            if i in self.breaks:
                en.append("\\n\\n")
                zh.append("\\n\\n")
            elif i:
                en.append(" ")
            en.append(s[0])
            zh.append(s[1])
        return ("".join(en), "".join(zh))


def _num(rng, lo, hi):
    v = str(rng.randint(lo, hi))
    return (v, v)


def build(rng, systems, planets, count_systems, count_fauna, used_fauna):
    out = []
    crew_names = [(p[1], p[2]) for p in CREW if p[0] != "CAPTAIN"]

    def sysslots(name, planet):
        return lambda r: dict(name=name, planet=planet, n=_num(r, 2, 9),
                              y=_num(r, 12, 90), res=r.choice(RESOURCE), terrain=r.choice(TERRAIN),
                              fac=(lambda f: (cap(f[0]), f[1]))(r.choice(FACTIONS[:3])))

    for i in range(count_systems):
        name = systems[i]
        planet = next((p for p in planets if p[0].startswith(name[0] + " ")), planets[i])
        e = entry("ID_CODEX_SYSTEM_%03d" % (i + 1), fill(("The {n} System", "{n}星系"), n=name),
                  [], SYSTEM_S, sysslots(name, planet))
        cls = rng.choice(STAR_CLASS)
        e.sentences.append(fill(rng.choice(SYSTEM_INTRO), name=name, cls=cls, acls=an(cls)))
        out.append(e)
    for i in range(count_fauna):
        name = faunaname(rng, used_fauna)
        home = rng.choice(planets)
        e = entry("ID_CODEX_FAUNA_%03d" % (i + 1), name, [], FAUNA_S,
                  lambda r, name=name, home=home: dict(
                      name=name, planet=home, planet2=r.choice(planets), terrain=r.choice(TERRAIN),
                      n=_num(r, 2, 40), y=_num(r, 12, 300), crew=r.choice(crew_names),
                      res=r.choice(RESOURCE)))
        intro = fill(FAUNA_S[0], name=name, planet=home)
        e.origin[intro] = 0
        e.sentences.append(intro)
        out.append(e)
    for i, name in enumerate(PHENOMENA):
        e = entry("ID_CODEX_PHENOMENON_%03d" % (i + 1), name, [], PHENOMENON_S,
                  lambda r: dict(n=_num(r, 2, 30), y=_num(r, 2, 40), res=r.choice(RESOURCE),
                                 system=r.choice(systems)))
        out.append(e)
    for key, title, sentences in FIXED:
        out.append(entry("ID_CODEX_" + key, title, sentences, LORE_S, lambda r: {}))
    for person in CREW + GUESTS:
        key, first = person[0], FIRSTNAME[person[0]]
        if key == "CAPTAIN":
            first = ("You", "你")
        e = entry("ID_CODEX_PEOPLE_" + key, (person[1], person[2]), CREW_BIO[key],
                  CAPTAIN_S if key == "CAPTAIN" else CREW_S,
                  lambda r, first=first: dict(first=first, system=r.choice(systems),
                                              planet=r.choice(planets), y=_num(r, 3, 20)))
        out.append(e)
    # give every entry a body of a natural length to start with
    for e in out:
        want = rng.randint(3, 6)
        while len(e.sentences) < want:
            s = e.extra(rng)
            if s is None:
                break
            e.sentences.append(s)
    return out
