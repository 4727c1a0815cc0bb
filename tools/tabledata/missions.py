"""Missions (title, objective, briefing) and tutorial hints."""

from .words import row, fill, cap, WRECKS, GUESTS, RESOURCE, NUMBERS
from .ui import BINDINGS

# kind, title, objective, briefing sentences
KINDS = [
    ("SURVEY",
     [("Survey of {system}", "{system}勘测"), ("Readings from {planet}", "来自{planet}的读数"),
      ("Blank Spots: {system}", "空白地带：{system}")],
     [("Scan {num} anomalies on {planet}", "扫描{planet}上的{num}处异常"),
      ("Chart every planet in {system}", "测绘{system}的所有行星"),
      ("Place {num} sensor buoys in orbit of {planet}", "在{planet}轨道上布设{num}个传感器浮标")],
     [("The Archive wants fresh readings from {planet}.", "档案馆需要来自{planet}的最新读数。"),
      ("Nobody has charted {system} since the war.", "自战争以来再无人测绘过{system}。"),
      ("Ines thinks the old charts of {system} are wrong.", "伊内斯认为{system}的旧星图有误。"),
      ("Payment on delivery of the data.", "交付数据后付款。"),
      ("Expect interference near the star.", "恒星附近预计会有干扰。")]),
    ("SALVAGE",
     [("Salvage Rights: {Wreck}", "打捞权：{wreck}"), ("What the {fac} Left Behind", "{fac}留下的东西"),
      ("Cold Iron near {system}", "{system}附近的冰冷残铁")],
     [("Recover the flight recorder from {wreck} near {system}", "从{system}附近的{wreck}中取回飞行记录仪"),
      ("Salvage {num} crates of {res}", "打捞{num}箱{res}"),
      ("Tag the wreck before the Clans arrive", "赶在氏族到来之前标记残骸")],
     [("A distress beacon near {system} went silent {num} days ago.", "{system}附近的一座求救信标在{num}天前沉寂了。"),
      ("Vell Maddox will pay for anything still sealed.", "维尔·马多克斯会为任何仍然密封的东西付钱。"),
      ("Jory says the hull is intact, which worries him.", "乔里说船体完好无损，这反而让他担心。"),
      ("Watch for loose debris and live wiring.", "注意松动的碎片和带电的线路。"),
      ("The owners are not coming back for it.", "原主人不会回来取了。")]),
    ("RESCUE",
     [("Distress Call from {system}", "来自{system}的求救信号"), ("Lost Souls of {planet}", "{planet}的迷途者"),
      ("Silence on the {fac} Band", "{fac}频段上的沉默")],
     [("Find the source of the distress signal", "找到求救信号的来源"),
      ("Bring the survivors aboard the Lantern", "把幸存者带上明灯号"),
      ("Deliver medical supplies to {planet}", "把医疗物资送到{planet}")],
     [("The signal repeats every {num} minutes and carries an old Guild code.", "信号每{num}分钟重复一次，带有一段旧的公会代码。"),
      ("Sana has prepared the medical bay.", "莎娜已准备好医疗舱。"),
      ("Someone may still be alive down there.", "下面也许还有人活着。"),
      ("Orrin rates the chance of survivors as low.", "奥林估计生还者的可能性很低。"),
      ("Concord patrols have not answered.", "协约巡逻队一直没有回应。")]),
    ("DELIVERY",
     [("Cargo for {planet}", "运往{planet}的货物"), ("The {fac} Run", "{fac}航线"),
      ("A Favor for {guest}", "替{guest}帮个忙")],
     [("Deliver {num} crates of {res} to {planet}", "把{num}箱{res}送到{planet}"),
      ("Meet {guest} at {system}", "在{system}与{guest}会面"),
      ("Carry a sealed case to {system} without opening it", "把一只密封箱送到{system}，不得打开")],
     [("The buyer pays half now and half on arrival.", "买家先付一半，到货后付另一半。"),
      ("Reyn does not like the look of the manifest.", "雷恩不喜欢这份货单的样子。"),
      ("Do not let a Concord warden search the hold.", "别让协约守望官搜查货舱。"),
      ("The cargo is fragile and the route is not.", "货物很脆弱，航线却很凶险。"),
      ("{guest} asked for you by name.", "{guest}点名要你来办。")]),
    ("FAUNA",
     [("Samples of the {fauna}", "{fauna}样本"), ("The {fauna} Migration", "{fauna}大迁徙"),
      ("Field Notes: {fauna}", "野外笔记：{fauna}")],
     [("Collect {num} tissue samples of the {fauna}", "采集{num}份{fauna}的组织样本"),
      ("Photograph the {fauna} from less than 100 meters", "在100米以内拍摄{fauna}"),
      ("Follow the {fauna} across {planet}", "跟踪横穿{planet}的{fauna}")],
     [("Dr. Okafor has wanted a closer look for weeks.", "奥卡福博士几周来一直想凑近看看。"),
      ("The Archive pays a bonus for live readings.", "档案馆为活体读数支付额外奖金。"),
      ("Keep the drones high. They spook easily.", "让无人机飞高点。它们很容易受惊。"),
      ("Sana insists on full suits for the landing party.", "莎娜坚持登陆小队必须穿全套防护服。"),
      ("Nobody has seen one this far from {planet}.", "从没有人在离{planet}这么远的地方见过它。")]),
]
STORY = [
    ("CH01_MAIN", ("The Lantern Lights", "明灯点亮"), ("Take the Lantern out of dock", "驾驶明灯号离港"),
     ("Your charter is signed, your crew is aboard and the Guild wants its first payment in thirty days.", "许可证已签好，船员已登船，而公会要求三十天内付首期款。")),
    ("CH02_MAIN", ("Past the Ashen Line", "越过灰烬线"), ("Cross the Ashen Line", "越过灰烬线"),
     ("Commander Hale will let you pass, once. After that, you are on your own.", "黑尔指挥官会放你过去，仅此一次。之后就只能靠你自己了。")),
    ("CH03_MAIN", ("Echoes in the Ice", "冰中回声"), ("Find the source of the Sevren signal", "找到塞弗伦信号的来源"),
     ("Something under the ice is answering the Lantern's floodlights.", "冰层下有什么东西在回应明灯号的探照灯。")),
    ("CH04_MAIN", ("Ash and Salt", "灰烬与盐"), ("Win the trust of the Cinder Clans", "赢得余烬氏族的信任"),
     ("Rusk has agreed to talk. He has not agreed to let you leave.", "拉斯克同意谈一谈。他可没同意放你走。")),
    ("CH05_MAIN", ("The Archive Asks", "档案馆的请求"), ("Deliver the ruin data to Archivist Semet", "把遗迹数据交给档案员塞梅特"),
     ("The Archive has offered more than the Lantern is worth. That alone is suspicious.", "档案馆开出的价钱比明灯号本身还高。光这一点就很可疑。")),
    ("CH06_MAIN", ("Quiet War", "静默之战"), ("Escape the Concord blockade", "突破协约封锁"),
     ("The Concord wants the data back, and it does not ask twice.", "协约想要回那些数据，而且不会问第二遍。")),
    ("CH07_MAIN", ("The Sevren Gate", "塞弗伦之门"), ("Reach the heart of the Sevren gate", "抵达塞弗伦之门的核心"),
     ("Every map ends here. Orrin says it has been here before.", "所有地图都在这里终止。奥林说它以前来过这里。")),
    ("CH08_MAIN", ("The Long Way Home", "漫漫归途"), ("Bring the Lantern home", "带明灯号回家"),
     ("Whatever you found out there, the crew wants to see home again.", "无论你在外面发现了什么，船员们都想再看一眼家乡。")),
]


def build(rng, count, systems, planets, fauna):
    out = []
    for key, title, obj, brief in STORY:
        out.append(row("ID_MISSION_%s_TITLE" % key, title))
        out.append(row("ID_MISSION_%s_OBJECTIVE" % key, obj))
        out.append(row("ID_MISSION_%s_BRIEFING" % key, brief))
    used = set()
    i = 0
    while i < count:
        kind = rng.choice(KINDS)
        wreck = rng.choice(WRECKS)
        system = rng.choice(systems)
        own = [p for p in planets if p[0].startswith(system[0] + " ")] or planets
        bare = wreck[0].split(" ", 1)[1]
        slots = dict(system=system, planet=rng.choice(own), wreck=wreck,
                     Wreck=(" ".join(cap(w) for w in bare.split()), wreck[1][2:]),
                     fac=rng.choice([("Concord", "协约"), ("Guild", "公会"), ("Clan", "氏族")]),
                     res=rng.choice(RESOURCE), num=rng.choice(NUMBERS[:6]),
                     guest=(lambda g: (g[1], g[2]))(rng.choice(GUESTS)), fauna=rng.choice(fauna))
        title = fill(rng.choice(kind[1]), **slots)
        if title[0] in used:
            continue
        used.add(title[0])
        i += 1
        objective = fill(rng.choice(kind[2]), **slots)
        brief = rng.sample(kind[3], rng.randint(2, 3))
        brief = fill((" ".join(s[0] for s in brief), "".join(s[1] for s in brief)), **slots)
        key = "ID_MISSION_%s_%03d" % (kind[0], i)
        out.append(row(key + "_TITLE", title))
        out.append(row(key + "_OBJECTIVE", objective))
        out.append(row(key + "_BRIEFING", brief))
    return out


TUTORIAL = [
    ("FLIGHT_01", ("The Lantern handles like a freighter. Give her room to turn.", "明灯号开起来像货船。转弯时给她留足空间。")),
    ("FLIGHT_02", ("Boost burns fuel quickly. Use it to escape, not to travel.", "加力很费燃料。用它来逃生，别用来赶路。")),
    ("JUMP_01", ("The jump drive charges only outside a planet's gravity well.", "跃迁引擎只能在行星引力井之外充能。")),
    ("JUMP_02", ("Each jump uses fuel. The star map shows how many jumps you have left.", "每次跃迁都会消耗燃料。星图会显示你还能跃迁几次。")),
    ("SCAN_01", ("A wide sweep shows signals as rings on your HUD. The closer the ring, the stronger the signal.", "大范围扫描会在平视显示器上把信号显示为圆环。圆环越近，信号越强。")),
    ("SCAN_02", ("Deep scan a signal to learn what it is before you fly to it.", "飞过去之前，先深度扫描信号，弄清它是什么。")),
    ("SALVAGE_01", ("Grab debris with the salvage arm and pull it into the hold.", "用打捞机械臂抓住残骸，把它拉进货舱。")),
    ("SALVAGE_02", ("Heavy debris slows the Lantern. Watch your mass.", "沉重的残骸会拖慢明灯号。注意你的载重。")),
    ("CARGO_01", ("Your hold has limited space. Refine salvage to make it smaller.", "货舱空间有限。精炼打捞物可以减小其体积。")),
    ("CARGO_02", ("Mission cargo is marked red and cannot be sold or dropped.", "任务货物标为红色，无法出售或丢弃。")),
    ("TRADE_01", ("Prices differ from station to station. Reyn keeps notes in the trade screen.", "各个空间站的价格不同。雷恩会在交易界面里做记录。")),
    ("CREW_01", ("Crew morale affects how well your crew work. Land often and keep them fed.", "船员士气会影响工作效率。常着陆，别让他们饿着。")),
    ("CREW_02", ("Talk to your crew on the bridge between jumps. Some of them have missions for you.", "跃迁间隙在舰桥上和船员聊聊。他们中有些人会给你任务。")),
    ("CODEX_01", ("Every scan adds to the Expedition Handbook. Sell entries to the Archive for credits.", "每次扫描都会充实远征手册。把条目卖给档案馆可以换取信用点。")),
    ("LAND_01", ("Land only where the surface scan shows green. Red means the ground will not hold.", "只在地表扫描显示绿色的地方着陆。红色表示地面承受不住。")),
    ("LAND_02", ("Heat rises quickly on hot worlds. Take off before the gauge fills.", "在炎热的星球上热量上升很快。在仪表满格之前起飞。")),
    ("DRONE_01", ("Drones can reach caves and ruins the Lantern cannot. Recall them before they run out of power.", "无人机能抵达明灯号去不了的洞穴和遗迹。在电量耗尽前召回它们。")),
    ("MODULE_01", ("Install modules at the workbench. Each slot takes one module of its type.", "在工作台安装模块。每个槽位只能装一个对应类型的模块。")),
    ("MODULE_02", ("Damaged modules work at reduced strength until repaired.", "受损的模块在修复之前会以较低效能运作。")),
    ("DOCK_01", ("Hail a station before you approach, or its guns will do the talking.", "靠近空间站之前先呼叫，不然就由它的炮台来跟你说话了。")),
    ("STORM_01", ("Inside an ion storm your scanner is blind. Fly by the star map.", "在离子风暴中扫描仪会失明。依靠星图飞行。")),
    ("RUIN_01", ("Sevren ruins react to light. Use the floodlights to open what is closed.", "塞弗伦遗迹会对光线作出反应。用探照灯打开紧闭之物。")),
    ("SAVE_01", ("The game saves when you dock or land. You can also save from the pause menu.", "停靠或着陆时游戏会自动存档。你也可以在暂停菜单中存档。")),
]
# Old hints from the first release: their quotes were never wrapped, and the
# game reads them that way.
TUTORIAL_BARE = [
    ("JUMP_OLD", ("Press \"Jump\" to engage the drive", "按下\"跃迁\"以启动引擎")),
    ("SCAN_OLD", ("Hold \"Scan\" to sweep the area for signals", "按住\"扫描\"以扫描周围区域的信号")),
    ("REFINE_OLD", ("Select \"Refine\" at the workbench to break down salvage", "在工作台选择\"精炼\"来分解打捞物")),
    ("LOG_OLD", ("Tap \"Log\" to open the Expedition Handbook", "轻按\"日志\"打开远征手册")),
]


def tutorials():
    out = []
    for key, text in TUTORIAL:
        out.append(row("ID_TUTORIAL_%s" % key, text))
    for key, label, use in BINDINGS:
        out.append(row("ID_TUTORIAL_KEY_%s" % key,
                       fill(("Press [{k}] to {u}.", "按[{k}]键{u}。"), k=(key, key), u=use)))
    for key, text in TUTORIAL_BARE:
        out.append(row("ID_TUTORIAL_%s" % key, text, bareqq=True))
    return out
