'use strict';
// Display names and pinyin of provinces, cities and counties.

const { pinyin, customPinyin } = require('pinyin-pro');

// The four municipalities are shown without their "市", as people write them.
const MUNICIPALITIES = new Set(['11', '12', '31', '50']);

function provinceDisplayName(provinceCode, fullName) {
  if (MUNICIPALITIES.has(provinceCode)) return fullName.replace(/市$/, '');
  return fullName;
}

// Ethnic groups that appear in the names of autonomous prefectures, counties and banners,
// longest first so that "土家" wins over "土".
const ETHNIC = [
  '乌孜别克', '柯尔克孜', '维吾尔', '哈萨克', '塔吉克', '达斡尔', '鄂伦春', '鄂温克', '俄罗斯',
  '塔塔尔', '土家', '蒙古', '布依', '朝鲜', '哈尼', '傈僳', '拉祜', '东乡', '纳西', '景颇',
  '仫佬', '布朗', '撒拉', '毛南', '仡佬', '锡伯', '阿昌', '普米', '德昂', '保安', '裕固',
  '独龙', '赫哲', '门巴', '珞巴', '基诺', '高山', '回', '藏', '苗', '彝', '壮', '满', '侗',
  '瑶', '白', '傣', '黎', '佤', '畲', '水', '土', '羌', '怒', '京', '各',
];
const ETHNIC_TAIL = new RegExp('(' + ETHNIC.join('|') + ')族?$');

// Short names as weather lists show them: 乌鲁木齐市 -> 乌鲁木齐, 恩施土家族苗族自治州 -> 恩施,
// 海淀区 -> 海淀. A name is never cut below two characters (城区, 郊区 and 矿区 stay whole).
function shortName(full) {
  const auto = full.match(/^(.*)自治(州|县|旗)$/);
  if (auto) {
    let base = auto[1];
    for (;;) {
      const m = base.match(ETHNIC_TAIL);
      if (!m || base.length - m[0].length < 2) break;
      base = base.slice(0, base.length - m[0].length);
    }
    return base.length >= 2 ? base : full;
  }
  for (const suffix of ['地区', '林区', '特区', '新区', '盟', '市', '区', '县', '旗']) {
    if (!full.endsWith(suffix) || full.length - suffix.length < 2) continue;
    const base = full.slice(0, full.length - suffix.length);
    // Banners named by position or colour keep their 旗 (科尔沁左翼中旗, 正蓝旗).
    if (suffix === '旗' && /[前中后左右合黄白蓝红]$/.test(base)) return full;
    // Districts of a people keep only the place (管城回族区 -> 管城).
    const m = base.match(ETHNIC_TAIL);
    if (m && base.length - m[0].length >= 2) return base.slice(0, base.length - m[0].length);
    return base;
  }
  return full;
}

// Place names whose reading differs from the everyday reading of their characters.
const PLACE_READINGS = {
  乐清: 'yuè qīng', 乐亭: 'lào tíng', 洪洞: 'hóng tóng', 单县: 'shàn xiàn', 浚县: 'xùn xiàn',
  涡阳: 'guō yáng', 黄陂: 'huáng pí', 尉犁: 'yù lí', 蔚县: 'yù xiàn', 郫都: 'pí dū',
  筠连: 'jūn lián', 繁峙: 'fán shì', 大城: 'dà chéng', 歙县: 'shè xiàn', 六安: 'lù ān',
  大埔: 'dà bù', 费县: 'bì xiàn', 泌阳: 'bì yáng', 荥经: 'yíng jīng', 柞水: 'zhà shuǐ',
  宕昌: 'tàn chāng', 句容: 'jù róng', 六合: 'lù hé', 都昌: 'dū chāng', 都安: 'dū ān',
  都匀: 'dū yún', 三都: 'sān dū', 丰都: 'fēng dū', 都兰: 'dū lán', 成都: 'chéng dū',
  郫县: 'pí xiàn', 莎车: 'shā chē', 会昌: 'huì chāng', 会同: 'huì tóng', 会宁: 'huì níng',
  会东: 'huì dōng', 会泽: 'huì zé', 会理: 'huì lǐ', 长子: 'zhǎng zǐ', 铅山: 'yán shān',
  叶县: 'yè xiàn', 叶城: 'yè chéng', 乐都: 'lè dū', 乐东: 'lè dōng', 乐安: 'lè ān',
  乐昌: 'lè chāng', 乐业: 'lè yè', 乐至: 'lè zhì', 乐山: 'lè shān', 乐陵: 'lè líng',
  乐平: 'lè píng', 将乐: 'jiāng lè', 长乐: 'cháng lè', 东阿: 'dōng ē', 阿城: 'ā chéng',
  任丘: 'rén qiū', 任泽: 'rén zé', 称多: 'chèn duō', 且末: 'qiě mò', 伽师: 'jiā shī',
  澄迈: 'chéng mài', 澄江: 'chéng jiāng', 澄城: 'chéng chéng', 澄海: 'chéng hǎi',
  夹江: 'jiā jiāng', 曲阜: 'qū fù', 曲靖: 'qǔ jìng', 曲沃: 'qū wò', 曲阳: 'qǔ yáng',
  曲周: 'qū zhōu', 曲江: 'qǔ jiāng', 曲水: 'qū shuǐ', 曲松: 'qū sōng', 那曲: 'nà qū',
  垣曲: 'yuán qū', 河曲: 'hé qū', 碌曲: 'lù qū', 玛曲: 'mǎ qū', 曲麻莱: 'qū má lái',
  临朐: 'lín qú', 茌平: 'chí píng', 牟平: 'mù píng', 牟定: 'móu dìng', 芝罘: 'zhī fú',
  调兵山: 'diào bīng shān', 监利: 'jiàn lì', 蕲春: 'qí chūn', 浠水: 'xī shuǐ',
  长阳: 'cháng yáng', 长兴: 'cháng xīng', 长丰: 'cháng fēng', 长垣: 'cháng yuán',
  长葛: 'cháng gě', 长寿: 'cháng shòu', 长岭: 'cháng lǐng', 长白: 'cháng bái',
  长宁: 'cháng níng', 长顺: 'cháng shùn', 长汀: 'cháng tīng', 长安: 'cháng ān',
  长泰: 'cháng tài', 长治: 'cháng zhì', 长沙: 'cháng shā', 长春: 'cháng chūn',
  长武: 'cháng wǔ', 长清: 'cháng qīng', 长海: 'cháng hǎi', 长岛: 'cháng dǎo',
  宿松: 'sù sōng', 宿州: 'sù zhōu', 宿迁: 'sù qiān', 宿城: 'sù chéng', 宿豫: 'sù yù',
  朝阳: 'cháo yáng', 朝天: 'cháo tiān', 台州: 'tāi zhōu', 天台: 'tiān tāi',
  台江: 'tái jiāng', 台山: 'tái shān', 台前: 'tái qián', 台儿庄: 'tái ér zhuāng',
  鄯善: 'shàn shàn', 岢岚: 'kě lán', 隰县: 'xí xiàn', 屯留: 'tún liú', 蠡县: 'lǐ xiàn',
  栾城: 'luán chéng', 井陉: 'jǐng xíng', 涿州: 'zhuō zhōu', 涿鹿: 'zhuō lù',
  喀喇沁: 'kā lǎ qìn', 扎赉特: 'zhā lài tè', 磴口: 'dèng kǒu', 乌拉特: 'wū lā tè',
  乾安: 'qián ān', 乾县: 'qián xiàn', 珲春: 'hún chūn', 穆棱: 'mù líng', 绥棱: 'suí léng',
  讷河: 'nè hé', 邗江: 'hán jiāng', 赣榆: 'gàn yú', 嵊州: 'shèng zhōu', 嵊泗: 'shèng sì',
  鄞州: 'yín zhōu', 诸暨: 'zhū jì', 瓯海: 'ōu hǎi', 枞阳: 'zōng yáng', 祁门: 'qí mén',
  繁昌: 'fán chāng', 濉溪: 'suī xī', 砀山: 'dàng shān', 埇桥: 'yǒng qiáo', 柘荣: 'zhè róng',
  柘城: 'zhè chéng', 建瓯: 'jiàn ōu', 弋阳: 'yì yáng', 于都: 'yú dū', 横峰: 'héng fēng',
  莒县: 'jǔ xiàn', 郯城: 'tán chéng', 无棣: 'wú dì', 沾化: 'zhān huà', 濮阳: 'pú yáng',
  郸城: 'dān chéng', 平舆: 'píng yú', 郏县: 'jiá xiàn', 淅川: 'xī chuān', 南召: 'nán zhào',
  武陟: 'wǔ zhì', 渑池: 'miǎn chí', 陕州: 'shǎn zhōu', 瀍河: 'chán hé', 滑县: 'huá xiàn',
  浉河: 'shī hé', 郧阳: 'yún yáng', 郧西: 'yún xī', 秭归: 'zǐ guī', 猇亭: 'xiāo tíng',
  曾都: 'zēng dū', 攸县: 'yōu xiàn', 醴陵: 'lǐ líng', 耒阳: 'lěi yáng', 汨罗: 'mì luó',
  澧县: 'lǐ xiàn', 临澧: 'lín lǐ', 沅江: 'yuán jiāng', 郴州: 'chēn zhōu', 溆浦: 'xù pǔ',
  浈江: 'zhēn jiāng', 邕宁: 'yōng níng', 横州: 'héng zhōu', 岑溪: 'cén xī', 儋州: 'dān zhōu',
  涪陵: 'fú líng', 綦江: 'qí jiāng', 大足: 'dà zú', 黔江: 'qián jiāng', 潼南: 'tóng nán',
  珙县: 'gǒng xiàn', 邛崃: 'qióng lái', 古蔺: 'gǔ lìn', 什邡: 'shí fāng', 华蓥: 'huá yíng',
  若尔盖: 'ruò ěr gài', 黔西: 'qián xī', 石阡: 'shí qiān', 岑巩: 'cén gǒng',
  宁蒗: 'níng làng', 个旧: 'gè jiù', 弥勒: 'mí lè', 绿春: 'lǜ chūn', 漾濞: 'yàng bì',
  卡若: 'kǎ ruò', 札达: 'zhá dá', 鄠邑: 'hù yì', 华阴: 'huá yīn', 华州: 'huà zhōu',
  合阳: 'hé yáng', 岚皋: 'lán gāo', 旬阳: 'xún yáng', 崆峒: 'kōng tóng', 临洮: 'lín táo',
  奇台: 'qí tái', 焉耆: 'yān qí', 富蕴: 'fù yùn', 厦门: 'xià mén', 蚌埠: 'bèng bù',
  番禺: 'pān yú', 亳州: 'bó zhōu', 荥阳: 'xíng yáng', 盱眙: 'xū yí', 重庆: 'chóng qìng',
  阆中: 'láng zhōng', 犍为: 'qián wéi', 藁城: 'gǎo chéng', 泊头: 'bó tóu', 和顺: 'hé shùn',
  和硕: 'hé shuò', 和静: 'hé jìng', 和田: 'hé tián', 和政: 'hé zhèng', 和龙: 'hé lóng',
  和平: 'hé píng', 和县: 'hé xiàn', 和林格尔: 'hé lín gé ěr', 巴音郭楞: 'bā yīn guō léng',
  大冶: 'dà yě', 大姚: 'dà yáo', 洞头: 'dòng tóu', 沈丘: 'shěn qiū', 沈河: 'shěn hé',
  沈北: 'shěn běi', 沈阳: 'shěn yáng', 济南: 'jǐ nán', 济宁: 'jǐ níng', 济阳: 'jì yáng',
  济源: 'jǐ yuán', 蒙阴: 'méng yīn', 蒙城: 'méng chéng', 蒙自: 'méng zì', 蒙山: 'méng shān',
  兴安: 'xīng ān', 兴化: 'xīng huà', 兴国: 'xīng guó', 兴义: 'xīng yì', 兴仁: 'xīng rén',
  兴宁: 'xīng níng', 兴隆: 'xīng lóng', 兴城: 'xīng chéng', 兴山: 'xīng shān', 兴县: 'xīng xiàn',
  兴和: 'xīng hé', 兴业: 'xīng yè', 兴文: 'xīng wén', 兴海: 'xīng hǎi', 兴平: 'xīng píng',
  兴庆: 'xīng qìng', 兴宾: 'xīng bīn', 兴山区: 'xīng shān qū', 吉隆: 'jí lóng',
  那坡: 'nà pō', 那曲市: 'nà qū shì', 色尼: 'sè ní', 解放: 'jiě fàng', 万全: 'wàn quán',
  栖霞: 'qī xiá', 丽水: 'lí shuǐ', 丽江: 'lì jiāng', 洋县: 'yáng xiàn',
  阿克苏: 'ā kè sū', 阿勒泰: 'ā lè tài', 阿拉善: 'ā lā shàn', 阿坝: 'ā bà', 阿里: 'ā lǐ',
  阿尔山: 'ā ěr shān', 阿图什: 'ā tú shí', 阿荣: 'ā róng', 阿拉尔: 'ā lā ěr',
  石家庄: 'shí jiā zhuāng', 石景山: 'shí jǐng shān', 石嘴山: 'shí zuǐ shān',
  洪雅: 'hóng yǎ', 冠县: 'guān xiàn',
  柏乡: 'bǎi xiāng', 蓬溪: 'péng xī', 雷波: 'léi bō', 翁牛特: 'wēng niú tè',
  科尔沁: 'kē ěr qìn', 鄂尔多斯: 'è ěr duō sī', 准格尔: 'zhǔn gé ěr', 乌审: 'wū shěn',
  伊金霍洛: 'yī jīn huò luò', 鄂托克: 'è tuō kè', 巴彦淖尔: 'bā yàn nào ěr',
  巴彦: 'bā yàn', 巴林: 'bā lín', 大化: 'dà huà', 大理: 'dà lǐ', 大同: 'dà tóng',
  大兴: 'dà xīng', 大连: 'dà lián', 大庆: 'dà qìng', 大邑: 'dà yì', 大竹: 'dà zhú',
  大悟: 'dà wù', 大荔: 'dà lì', 大英: 'dà yīng', 大洼: 'dà wā', 大安: 'dà ān',
  大关: 'dà guān', 大方: 'dà fāng', 大田: 'dà tián', 大余: 'dà yú', 大新: 'dà xīn',
  大足区: 'dà zú qū', 大武口: 'dà wǔ kǒu', 大东: 'dà dōng', 大观: 'dà guān',
  民乐: 'mín lè', 克什克腾: 'kè shí kè téng', 康巴什: 'kāng bā shí', 乌什: 'wū shí',
  喀什: 'kā shí', 塔什库尔干: 'tǎ shí kù ěr gān', 蚌山: 'bèng shān', 覃塘: 'tán táng',
  召陵: 'shào líng', 闵行: 'mǐn háng', 大箐山: 'dà qìng shān',
  襄都: 'xiāng dū', 信都: 'xìn dū', 望都: 'wàng dū', 尧都: 'yáo dū', 昆都仑: 'kūn dū lún',
  商都: 'shāng dū', 盐都: 'yán dū', 江都: 'jiāng dū', 莲都: 'lián dū', 宁都: 'níng dū',
  殷都: 'yīn dū', 魏都: 'wèi dū', 宜都: 'yí dū', 花都: 'huā dū', 新都: 'xīn dū',
  昌都: 'chāng dū', 秦都: 'qín dū', 武都: 'wǔ dū',
};
customPinyin(PLACE_READINGS);

// Lower-case pinyin without tones or separators, ü written as v: 北京 -> beijing.
function pinyinOf(name) {
  return pinyin(name, { toneType: 'none', type: 'array', v: true, nonZh: 'removed' })
    .join('')
    .replace(/[^a-z]/g, '');
}

module.exports = { MUNICIPALITIES, provinceDisplayName, shortName, pinyinOf };
