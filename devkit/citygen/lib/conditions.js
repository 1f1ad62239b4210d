'use strict';
// The weather feed's condition codes (0 to 47, and 3200 for "not available") with their
// English and Chinese texts and the motifs of their icons. The image of a code is named
// after the code and its Chinese text: "32晴朗.png".

const cloudHigh = ['cloud', { x: 54, y: 58 }];
const darkHigh = ['cloud', { x: 54, y: 58, dark: true }];
const sunBehind = ['sun', { x: 32, y: 28, r: 11 }];
const rainBelow = ['rain', { xs: [36, 52, 68], y: 66 }];
const snowBelow = ['snow', { xs: [36, 54, 72], y: 72 }];

const sunCloud = [['sun', { x: 40, y: 40, r: 15 }], ['cloud', { x: 62, y: 80, w: 44 }]];

const CONDITIONS = [
  { code: 0, en: 'Tornado', zh: '龙卷风', icon: [['funnel']] },
  { code: 1, en: 'Tropical Storm', zh: '热带风暴', icon: [['spiral', { solid: false }]] },
  { code: 2, en: 'Hurricane', zh: '飓风', icon: [['spiral', { solid: true }]] },
  { code: 3, en: 'Severe Thunderstorms', zh: '强雷暴',
    icon: [darkHigh, ['rain', { xs: [30, 74], y: 66 }], ['bolt', { x: 52, y: 56, s: 1.15 }]] },
  { code: 4, en: 'Thunderstorms', zh: '雷暴', icon: [darkHigh, ['bolt', { x: 52, y: 58 }]] },
  { code: 5, en: 'Mixed Rain and Snow', zh: '雨夹雪',
    icon: [cloudHigh, ['rain', { xs: [34, 62], y: 66 }], ['snow', { xs: [48, 76], y: 74 }]] },
  { code: 6, en: 'Mixed Rain and Sleet', zh: '雨夹冰粒',
    icon: [cloudHigh, ['rain', { xs: [34, 62], y: 66 }], ['pellets', { xs: [48, 76], y: 76 }]] },
  { code: 7, en: 'Mixed Snow and Sleet', zh: '雪夹冰粒',
    icon: [cloudHigh, ['snow', { xs: [34, 62], y: 72 }], ['pellets', { xs: [48, 76], y: 80 }]] },
  { code: 8, en: 'Freezing Drizzle', zh: '冻毛毛雨',
    icon: [cloudHigh, ['rain', { xs: [32, 46, 60, 74], y: 68, len: 6, r: 1.8, colour: '#00acc1' }]] },
  { code: 9, en: 'Drizzle', zh: '毛毛雨',
    icon: [cloudHigh, ['rain', { xs: [32, 46, 60, 74], y: 68, len: 6, r: 1.8 }]] },
  { code: 10, en: 'Freezing Rain', zh: '冻雨', icon: [cloudHigh, ['rain', { xs: [36, 52, 68], y: 66, colour: '#00acc1' }]] },
  { code: 11, en: 'Showers', zh: '阵雨', icon: [cloudHigh, rainBelow] },
  { code: 12, en: 'Showers', zh: '阵雨', icon: [cloudHigh, rainBelow] },
  { code: 13, en: 'Snow Flurries', zh: '零星小雪', icon: [cloudHigh, ['snow', { xs: [42, 66], y: 74 }]] },
  { code: 14, en: 'Light Snow Showers', zh: '小阵雪', icon: [sunBehind, cloudHigh, ['snow', { xs: [44, 66], y: 74 }]] },
  { code: 15, en: 'Blowing Snow', zh: '风吹雪', icon: [['wind', { y: 22 }], ['snow', { xs: [36, 56, 76], y: 78 }]] },
  { code: 16, en: 'Snow', zh: '雪', icon: [cloudHigh, snowBelow] },
  { code: 17, en: 'Hail', zh: '冰雹', icon: [cloudHigh, ['hail', { xs: [36, 54, 72], y: 74 }]] },
  { code: 18, en: 'Sleet', zh: '冰粒', icon: [cloudHigh, ['pellets', { xs: [36, 54, 72], y: 74 }]] },
  { code: 19, en: 'Dust', zh: '浮尘', icon: [['dots'], ['lines', { ys: [70, 82], colour: '#c8a165' }]] },
  { code: 20, en: 'Foggy', zh: '雾', icon: [['cloud', { x: 52, y: 54 }], ['lines', { ys: [64, 74, 84] }]] },
  { code: 21, en: 'Haze', zh: '霾', icon: [['sun', { x: 50, y: 38, r: 13 }], ['lines', { ys: [62, 72, 82], colour: '#a1887f' }]] },
  { code: 22, en: 'Smoky', zh: '烟雾', icon: [['smoke'], ['lines', { ys: [84], colour: '#78909c' }]] },
  { code: 23, en: 'Blustery', zh: '狂风', icon: [['cloud', { x: 60, y: 42, w: 44 }], ['wind', { y: 56, x0: 14 }]] },
  { code: 24, en: 'Windy', zh: '大风', icon: [['wind', { y: 36 }]] },
  { code: 25, en: 'Cold', zh: '寒冷', icon: [['thermometer', { x: 42, colour: '#1e88e5' }], ['snow', { xs: [74], y: 34, r: 8 }]] },
  { code: 26, en: 'Cloudy', zh: '阴', icon: [['cloud', { x: 62, y: 54, w: 46, dark: true }], ['cloud', { x: 46, y: 76 }]] },
  { code: 27, en: 'Mostly Cloudy', zh: '多云', icon: [['moon', { x: 36, y: 34, r: 16 }], ['cloud', { x: 54, y: 76, w: 66 }]] },
  { code: 28, en: 'Mostly Cloudy', zh: '多云', icon: [['sun', { x: 36, y: 34, r: 13 }], ['cloud', { x: 54, y: 76, w: 66 }]] },
  { code: 29, en: 'Partly Cloudy', zh: '少云', icon: [['moon', { x: 42, y: 40, r: 20 }], ['cloud', { x: 62, y: 80, w: 44 }]] },
  { code: 30, en: 'Partly Cloudy', zh: '少云', icon: sunCloud },
  { code: 31, en: 'Clear', zh: '晴朗', icon: [['moon', { stars: true }]] },
  { code: 32, en: 'Sunny', zh: '晴朗', icon: [['sun']] },
  { code: 33, en: 'Fair', zh: '晴', icon: [['moon', { r: 20 }]] },
  { code: 34, en: 'Fair', zh: '晴', icon: [['sun', { r: 15 }], ['cloud', { x: 72, y: 84, w: 28 }]] },
  { code: 35, en: 'Mixed Rain and Hail', zh: '雨夹冰雹',
    icon: [cloudHigh, ['rain', { xs: [34, 62], y: 66 }], ['hail', { xs: [48, 76], y: 76 }]] },
  { code: 36, en: 'Hot', zh: '炎热', icon: [['sun', { x: 32, y: 32, r: 12 }], ['thermometer', { x: 66 }]] },
  { code: 37, en: 'Isolated Thunderstorms', zh: '局部雷暴', icon: [sunBehind, cloudHigh, ['bolt', { x: 54, y: 58 }]] },
  { code: 38, en: 'Scattered Thunderstorms', zh: '零星雷暴',
    icon: [sunBehind, darkHigh, ['rain', { xs: [32, 76], y: 66 }], ['bolt', { x: 54, y: 58 }]] },
  { code: 39, en: 'Scattered Thunderstorms', zh: '零星雷暴',
    icon: [sunBehind, darkHigh, ['rain', { xs: [32, 76], y: 66 }], ['bolt', { x: 54, y: 58 }]] },
  { code: 40, en: 'Scattered Showers', zh: '零星阵雨', icon: [sunBehind, cloudHigh, rainBelow] },
  { code: 41, en: 'Heavy Snow', zh: '大雪', icon: [darkHigh, ['snow', { xs: [28, 44, 60, 76], y: 72 }]] },
  { code: 42, en: 'Scattered Snow Showers', zh: '零星阵雪', icon: [sunBehind, cloudHigh, ['snow', { xs: [42, 64], y: 74 }]] },
  { code: 43, en: 'Heavy Snow', zh: '大雪', icon: [darkHigh, ['snow', { xs: [28, 44, 60, 76], y: 72 }]] },
  { code: 44, en: 'Partly Cloudy', zh: '少云', icon: sunCloud },
  { code: 45, en: 'Thundershowers', zh: '雷阵雨',
    icon: [darkHigh, ['rain', { xs: [32, 76], y: 66 }], ['bolt', { x: 54, y: 58 }]] },
  { code: 46, en: 'Snow Showers', zh: '阵雪', icon: [cloudHigh, snowBelow] },
  { code: 47, en: 'Isolated Thundershowers', zh: '局部雷阵雨',
    icon: [sunBehind, cloudHigh, ['rain', { xs: [34, 76], y: 66 }], ['bolt', { x: 54, y: 58 }]] },
  { code: 3200, en: 'Not Available', zh: '暂无数据', icon: [['none']] },
];

function imageNameFor(condition) {
  return `${condition.code}${condition.zh}.png`;
}

module.exports = { CONDITIONS, imageNameFor };
