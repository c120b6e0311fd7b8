// The meanings of the 167 quiz words, in play order: English (from the picture names, made to
// read as words) and Thai. Each row names its picture so a test can check the rows line up with
// the word list.
#include "game/content/WordMeanings.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<WordMeaning, 167> MEANINGS = {{
    // Animals
    {"elephant", "elephant", "ช้าง"},  // 0
    {"horse", "horse", "ม้า"},
    {"rabbit", "rabbit", "กระต่าย"},
    {"cow", "cow", "วัว"},
    {"pig", "pig", "หมู"},
    {"mouse", "mouse", "หนู"},  // 5
    {"cat", "cat", "แมว"},
    {"dog", "dog", "สุนัข"},
    {"sheep", "sheep", "แกะ"},
    {"goat", "goat", "แพะ"},
    {"lion", "lion", "สิงโต"},  // 10
    {"tiger", "tiger", "เสือ"},
    {"panda-bear", "panda", "แพนด้า"},
    {"crocodile", "crocodile", "จระเข้"},
    {"turtle", "turtle", "เต่า"},
    {"snake", "snake", "งู"},  // 15
    {"frog", "frog", "กบ"},
    {"butterfly", "butterfly", "ผีเสื้อ"},
    {"duck", "duck", "เป็ด"},
    {"cock", "chicken", "ไก่"},
    {"shrimp", "shrimp", "กุ้ง"},  // 20
    {"crab", "crab", "ปู"},
    {"squid", "squid", "ปลาหมึก"},
    {"giraffe", "giraffe", "ยีราฟ"},
    {"deer", "deer", "กวาง"},
    {"kangaroo", "kangaroo", "จิงโจ้"},  // 25
    {"hedgehog", "hedgehog", "เม่นแคระ"},
    {"dolphin", "dolphin", "โลมา"},
    {"shark", "shark", "ฉลาม"},
    {"orca", "orca", "วาฬเพชฌฆาต"},
    {"seal", "seal", "แมวน้ำ"},  // 30
    {"hippopotamus", "hippopotamus", "ฮิปโปโปเตมัส"},
    {"llama", "llama", "ลามะ"},
    {"bison", "bison", "ไบซัน"},
    {"boar", "wild boar", "หมูป่า"},
    {"guinea-pig", "guinea pig", "หนูตะเภา"},  // 35
    {"bear", "brown bear", "หมีสีน้ำตาล"},
    {"baboon", "baboon", "ลิงบาบูน"},
    {"wolf", "wolf", "หมาป่า"},
    {"fox", "fox", "สุนัขจิ้งจอก"},
    {"beaver", "beaver", "บีเวอร์"},  // 40
    {"mole", "mole", "ตัวตุ่น"},
    {"mink", "mink", "มิงค์"},
    {"raccoon", "raccoon dog", "หมาแรคคูน"},
    {"squirrel", "squirrel", "กระรอก"},
    {"skunk", "skunk", "สกังก์"},  // 45
    {"capybara", "capybara", "คาปิบารา"},
    {"chameleon", "chameleon", "กิ้งก่าคาเมเลียน"},
    {"beetle", "rhinoceros beetle", "ด้วงกว่าง"},
    {"dragonfly", "dragonfly", "แมลงปอ"},
    {"ladybug", "ladybug", "เต่าทอง"},  // 50
    {"mosquito", "mosquito", "ยุง"},
    {"fly", "fly", "แมลงวัน"},
    {"bee", "honeybee", "ผึ้ง"},
    {"wasp", "hornet", "ตัวต่อ"},
    {"spider", "spider", "แมงมุม"},  // 55
    {"centipede", "centipede", "ตะขาบ"},
    {"scorpio", "scorpion", "แมงป่อง"},
    {"eagle", "eagle", "นกอินทรี"},
    {"ostrich", "ostrich", "นกกระจอกเทศ"},
    {"owl", "owl", "นกฮูก"},  // 60
    {"penguin", "penguin", "นกเพนกวิน"},
    {"swan", "swan", "หงส์"},
    {"parrot", "parrot", "นกแก้ว"},
    {"sparrow", "sparrow", "นกกระจอก"},
    {"crane", "crane", "นกกระเรียน"},  // 65
    {"albatross", "albatross", "นกอัลบาทรอส"},
    {"dove", "dove", "นกพิราบ"},
    {"salmon", "salmon", "ปลาแซลมอน"},
    {"tuna", "tuna", "ปลาทูน่า"},
    {"goldfish", "goldfish", "ปลาทอง"},  // 70
    // Colors
    {"lightblue", "light blue", "สีฟ้า"},
    {"blue", "blue", "สีน้ำเงิน"},
    {"white", "white", "สีขาว"},
    {"black", "black", "สีดำ"},
    {"brown", "brown", "สีน้ำตาล"},  // 75
    {"yellow", "yellow", "สีเหลือง"},
    {"pink", "pink", "สีชมพู"},
    {"red", "red", "สีแดง"},
    {"lightgreen", "light green", "สีเขียวอ่อน"},
    {"green", "green", "สีเขียว"},  // 80
    {"purple", "purple", "สีม่วง"},
    {"orange", "orange", "สีส้ม"},
    {"navyblue", "navy blue", "สีกรมท่า"},
    {"gray", "gray", "สีเทา"},
    // Zodiacs
    {"aries", "Aries", "ราศีเมษ"},  // 85
    {"taurus", "Taurus", "ราศีพฤษภ"},
    {"gemini", "Gemini", "ราศีเมถุน"},
    {"cancer", "Cancer", "ราศีกรกฎ"},
    {"leo", "Leo", "ราศีสิงห์"},
    {"virgo", "Virgo", "ราศีกันย์"},  // 90
    {"libra", "Libra", "ราศีตุลย์"},
    {"scorpio", "Scorpio", "ราศีพิจิก"},
    {"sagittarius", "Sagittarius", "ราศีธนู"},
    {"capricorn", "Capricorn", "ราศีมังกร"},
    {"aquarius", "Aquarius", "ราศีกุมภ์"},  // 95
    {"pisces", "Pisces", "ราศีมีน"},
    // SexagenaryCycle
    {"mouse", "year of the rat", "ปีชวด"},
    {"cow", "year of the ox", "ปีฉลู"},
    {"tiger", "year of the tiger", "ปีขาล"},
    {"rabbit", "year of the rabbit", "ปีเถาะ"},  // 100
    {"dragon", "year of the dragon", "ปีมะโรง"},
    {"snake", "year of the snake", "ปีมะเส็ง"},
    {"horse", "year of the horse", "ปีมะเมีย"},
    {"sheep", "year of the sheep", "ปีมะแม"},
    {"monkey", "year of the monkey", "ปีวอก"},  // 105
    {"hen", "year of the rooster", "ปีระกา"},
    {"bulldog", "year of the dog", "ปีจอ"},
    {"boar", "year of the boar", "ปีกุน"},
    // Vegetables
    {"beans", "beans", "ถั่ว"},
    {"cabbage", "cabbage", "กะหล่ำปลี"},  // 110
    {"carrot", "carrot", "แครอท"},
    {"cucumber", "cucumber", "แตงกวา"},
    {"mushroom", "mushroom", "เห็ด"},
    {"tomato", "tomato", "มะเขือเทศ"},
    {"potatoes-2", "potato", "มันฝรั่ง"},  // 115
    {"pumpkin", "pumpkin", "ฟักทอง"},
    {"onion-1", "onion", "หัวหอมใหญ่"},
    {"onion", "red onion", "หอมใหญ่สีแดง"},
    {"asparagus", "asparagus", "หน่อไม้ฝรั่ง"},
    {"aubergine", "aubergine", "มะเขือม่วง"},  // 120
    {"broccoli", "broccoli", "บรอกโคลี"},
    {"cauliflower", "cauliflower", "กะหล่ำดอก"},
    {"chili", "ornamental chili", "พริกประดับ"},
    {"chives", "garlic chives", "กุยช่าย"},
    {"corn", "corn", "ข้าวโพด"},  // 125
    {"hazelnut", "hazelnut", "เฮเซลนัท"},
    {"pepper", "bell pepper", "พริกหวาน"},
    {"pistachio", "pistachio", "พิสตาชิโอ"},
    {"radish", "red turnip", "หัวผักกาดแดง"},
    // Fruits
    {"apple-1", "apple", "แอปเปิล"},  // 130
    {"avocado", "avocado", "อะโวคาโด"},
    {"banana", "banana", "กล้วย"},
    {"cherries", "cherry", "เชอร์รี"},
    {"coconut", "coconut", "มะพร้าว"},
    {"grapes", "grapes", "องุ่น"},  // 135
    {"orange", "mandarin orange", "ส้มเขียวหวาน"},
    {"peach", "peach", "ลูกพีช"},
    {"pear", "pear", "สาลี่"},
    {"pineapple", "pineapple", "สับปะรด"},
    {"pomegranate", "pomegranate", "ทับทิม"},  // 140
    {"strawberry", "strawberry", "สตรอว์เบอร์รี"},
    {"watermelon", "watermelon", "แตงโม"},
    // Foods
    {"sushi-2", "sushi", "ซูชิ"},
    {"noodles", "ramen", "ราเมง"},
    {"pizza-4", "pizza", "พิซซ่า"},  // 145
    {"salad", "salad", "สลัด"},
    {"steak", "steak", "สเต๊ก"},
    {"sausage", "sausage", "ไส้กรอก"},
    {"toast", "toast", "ขนมปังปิ้ง"},
    {"spaguetti", "spaghetti", "สปาเกตตี"},  // 150
    {"hot-dog", "hot dog", "ฮอตดอก"},
    {"sandwich", "sandwich", "แซนด์วิช"},
    {"croissant", "croissant", "ครัวซองต์"},
    {"fries", "french fries", "เฟรนช์ฟรายส์"},
    {"rice", "rice", "ข้าวสวย"},  // 155
    {"boiled", "boiled egg", "ไข่ต้ม"},
    {"egg", "fried egg", "ไข่ดาว"},
    // Desserts
    {"cake", "cake", "เค้ก"},
    {"cookies", "cookie", "คุกกี้"},
    {"doughnut", "doughnut", "โดนัท"},  // 160
    {"ice-cream", "ice cream", "ไอศกรีม"},
    {"jam-1", "jam", "แยม"},
    {"jelly", "jelly", "เยลลี่"},
    {"pancakes", "pancake", "แพนเค้ก"},
    {"pie", "pie", "พาย"},  // 165
    {"pudding", "pudding", "พุดดิ้ง"},
}};
// clang-format on

}  // namespace

const WordMeaning* GetWordMeaning(int index) {
  if (index < 0 || static_cast<size_t>(index) >= MEANINGS.size()) return nullptr;
  return &MEANINGS[static_cast<size_t>(index)];
}

int WordMeaningCount() { return static_cast<int>(MEANINGS.size()); }
