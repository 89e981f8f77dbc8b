// A small site made here (an index page and a gallery folder; pictures shown
// smaller than their natural size, a srcset with 1x and 2x, a <picture> with
// WebP and JPEG sources, a thumbnail inside a link, a transparent PNG) looks
// and works in headless Chromium and Firefox after lock -r and embed -r as
// it did before: at a phone's and a desktop's width each picture stands
// where it stood and looks like it, a transparent picture stays
// transparent, a link around a picture still leads on, the choice of a
// srcset (density or width descriptors) at device scale 1, 1.5 and 2 is
// kept with only its tiles fetched, and no original is asked for. The
// responsive protected page fits small and large frames.

#include "engine/pagescript.h"
#include "support/browser.h"
#include "support/photos.h"
#include "support/pictures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

using test::Browser;
using test::readBytes;
using test::shellQuote;
using test::writeBytes;

// Python's HTTP server on a free port of 127.0.0.1, serving folder and
// logging every request. It answers /hold (below) only after a while.
constexpr const char* serverScript =
    "import functools,http.server,sys,time\n"
    "class Handler(http.server.SimpleHTTPRequestHandler):\n"
    "    def do_GET(self):\n"
    "        if self.path.startswith('/hold'):\n"
    "            time.sleep(1.5)\n"
    "            self.send_response(204)\n"
    "            self.end_headers()\n"
    "            return\n"
    "        super().do_GET()\n"
    "server=http.server.ThreadingHTTPServer(('127.0.0.1',0),functools.partial(Handler,directory=sys.argv[1]))\n"
    "print('Serving on port %d' % server.server_address[1],flush=True)\n"
    "server.serve_forever()\n";

class HttpServer {
public:
    explicit HttpServer(const fs::path& folder, const fs::path& log) : log_(log)
    {
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            execlp("python3", "python3", "-u", "-c", serverScript, folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::regex serving("port ([0-9]+)");
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::smatch match;
            const std::string text = fs::exists(log) ? readBytes(log) : std::string();
            if (std::regex_search(text, match, serving))
                port_ = std::stoi(match[1]);
        }
    }
    ~HttpServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + path; }
    // The paths asked for since the last call.
    std::vector<std::string> requests()
    {
        const std::string text = readBytes(log_);
        std::vector<std::string> paths;
        const std::regex get("\"GET /([^ ?\"]*)");
        const std::string fresh = text.substr(std::min(seen_, text.size()));
        for (auto it = std::sregex_iterator(fresh.begin(), fresh.end(), get); it != std::sregex_iterator(); ++it)
            paths.push_back((*it)[1]);
        seen_ = text.size();
        return paths;
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::size_t seen_ = 0;
};

constexpr const char* pageStyle =
    "<style>body{margin:8px;background:#9cc3de;font:16px/1.25 sans-serif}img{max-width:100%;height:auto;"
    "vertical-align:top}.hero{width:60%}.thumbs img{width:90px;border:2px solid #345;padding:2px;"
    "background-color:#fff}p{margin:6px 0}</style>";

// Writes, after the page has settled, every img's box and the outcome of a
// click on the linked thumbnail (not followed) into the body's data-boxes.
constexpr const char* measuring =
    "<script>addEventListener('load',function(){setTimeout(function(){var r=[];"
    "for(var i=0;i<document.images.length;i++){var b=document.images[i].getBoundingClientRect();"
    "r.push([Math.round(b.left),Math.round(b.top),Math.round(b.width),Math.round(b.height)].join(' '));}"
    "var a=document.getElementById('thumblink'),shown='none';if(a){document.addEventListener('click',function(e){"
    "shown=(e.defaultPrevented?'cancelled ':'followed ')+a.getAttribute('href');e.preventDefault();});"
    "a.querySelector('img').dispatchEvent(new MouseEvent('click',{bubbles:true,cancelable:true}));}"
    "var c=[];for(var i=0;i<document.images.length;i++){c.push(document.images[i].currentSrc.replace(/^.*\\//,''));}"
    "r=r.join(';')+'|'+shown+'|'+c.join(' "
    "');document.body.setAttribute('data-boxes',r);if(parent!==window){parent.postMessage(r,'*');}"
    "},300);});</script>";

struct Site {
    test::ScratchFolder root;
    fs::path site = root / "site";
    fs::path program = root / "program";
    // The picture as the browser shows it, for the frames.
    QImage hero;

    Site()
    {
        fs::create_directories(site / "gallery");
        fs::create_directories(program);
        test::writeJpeg(test::photoPicture(1000, 700, 1), site / "hero.jpg", 95);
        hero = test::readPicture(site / "hero.jpg");
        test::writeJpeg(test::photoPicture(200, 150, 2), site / "s1.jpg", 95);
        test::writeJpeg(test::photoPicture(400, 300, 3), site / "s2.jpg", 95);
        test::writeJpeg(test::photoPicture(400, 250, 9), site / "w1.jpg", 95);
        test::writeJpeg(test::photoPicture(800, 500, 10), site / "w2.jpg", 95);
        writeBytes(site / "pw.webp", test::webpBytes(test::photoPicture(300, 200, 4), 95));
        test::writeJpeg(test::photoPicture(300, 200, 5), site / "pj.jpg", 95);
        test::writeJpeg(test::photoPicture(180, 120, 6), site / "thumb.jpg", 95);
        test::writeJpeg(test::photoPicture(600, 400, 7), site / "big.jpg", 95);
        writeBytes(site / "logo.png", test::pngBytes(test::translucentPicture(160, 80)));
        test::writeJpeg(test::photoPicture(500, 375, 8), site / "gallery" / "g1.jpg", 95);
        writeBytes(site / "index.htm",
                   std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">") + pageStyle
                       + "</head>\n<body>\n<p>Top text</p>\n<img class=\"hero\" src=\"hero.jpg\" alt=\"Hero\">\n"
                         "<p>After the hero</p>\n<img src=\"s1.jpg\" srcset=\"s1.jpg 1x, s2.jpg 2x\" alt=\"Dense\">\n"
                         "<img src=\"w1.jpg\" srcset=\"w1.jpg 400w, w2.jpg 800w\" sizes=\"(max-width: 600px) 90vw, "
                         "300px\" alt=\"Wide\">\n"
                         "<picture><source type=\"image/webp\" srcset=\"pw.webp\"><img src=\"pj.jpg\" alt=\"Pic\" "
                         "width=\"150\" height=\"100\"></picture>\n"
                         "<p class=\"thumbs\"><a href=\"big.jpg\" id=\"thumblink\"><img src=\"thumb.jpg\" "
                         "alt=\"Thumb\"></a> text beside</p>\n<img src=\"logo.png\" alt=\"Logo\">\n"
                         "<p>End text</p>\n"
                       + measuring + "\n</body></html>\n");
        writeBytes(site / "gallery" / "index.htm",
                   std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">") + pageStyle
                       + "</head>\n<body>\n<p>Gallery</p>\n<img src=\"g1.jpg\" style=\"width:45%\" alt=\"G\">"
                         "<img src=\"../logo.png\" width=\"60\" alt=\"Logo\">\n<p>Below</p>\n"
                       + measuring + "\n</body></html>\n");
    }
    test::CommandResult run(const std::string& arguments) const
    {
        return test::runShell(shellQuote(TAVREL_CLI) + " --program-folder " + shellQuote(program.string()) + " "
                              + arguments);
    }
};

// The page at url in a frame of exactly width x height at the top left of
// an otherwise empty page (a file in folder), which takes what the page's
// measuring script posts. The page is laid out at that width from the
// start: headless Chromium's window is at least 500 px wide and comes down
// to a narrower viewport only once the page has begun to load, so that a
// srcset would choose twice, as no phone does. A hold URL, when given, is
// asked for by a hidden image, which keeps the page loading until it is
// answered.
std::string framed(const fs::path& folder, const std::string& url, int width, int height, const std::string& hold = {})
{
    static int count = 0;
    const fs::path page = folder / ("framed-" + std::to_string(++count) + ".htm");
    writeBytes(page, "<!DOCTYPE html>\n<html><body style=\"margin:0\"><iframe src=\"" + url
                         + "\" style=\"display:block;border:0;width:" + std::to_string(width)
                         + "px;height:" + std::to_string(height) + "px\"></iframe>"
                         + (hold.empty() ? "" : "<img src=\"" + hold + "\" alt=\"\" style=\"display:none\">")
                         + "<script>addEventListener('message',function(e){"
                           "document.body.setAttribute('data-boxes',e.data);});</script></body></html>\n");
    return test::fileUrl(page);
}

// A screenshot of the page at url, framed. Both browsers take it once the
// page has loaded (Chromium in virtual time, which stands still while a
// request is open) and neither waits for its pictures to be decoded and
// painted: without the server's held answer, a tile or a picture painted a
// moment after the load is now and then missing from the shot.
QImage shotOf(const fs::path& folder, const HttpServer& server, const std::string& url, int width, int height,
              Browser browser, double scale = 1)
{
    return test::browserScreenshotOf(framed(folder, url, width, height, server.url("hold")), width, height, browser,
                                     scale);
}

// The boxes and the click outcome the measuring script of the page at url
// reports, framed.
std::string measured(const fs::path& folder, const std::string& url, int width, int height, double scale = 1)
{
    const std::string dom = test::chromiumDom(framed(folder, url, width, height), std::max(width, 500), height, scale);
    std::smatch match;
    if (!std::regex_search(dom, match, std::regex("data-boxes=\"([^\"]*)\"")))
        return "(not measured)";
    return match[1];
}

// The boxes of a measurement.
std::vector<QRect> boxesOf(const std::string& text)
{
    std::vector<int> numbers;
    const std::string boxText = text.substr(0, text.find('|'));
    static const std::regex number("-?[0-9]+");
    for (auto it = std::sregex_iterator(boxText.begin(), boxText.end(), number); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi(it->str()));
    std::vector<QRect> boxes;
    for (std::size_t i = 0; i + 3 < numbers.size(); i += 4)
        boxes.emplace_back(numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]);
    return boxes;
}

// Every box of two measurements within 2 px of the other.
void expectSameBoxes(const std::string& before, const std::string& after)
{
    const auto boxes = [](const std::string& text) {
        std::vector<int> numbers;
        const std::string boxText = text.substr(0, text.find('|'));
        static const std::regex number("-?[0-9]+");
        for (auto it = std::sregex_iterator(boxText.begin(), boxText.end(), number); it != std::sregex_iterator(); ++it)
            numbers.push_back(std::stoi(it->str()));
        return numbers;
    };
    const auto a = boxes(before);
    const auto b = boxes(after);
    ASSERT_EQ(a.size(), b.size()) << before << "\n" << after;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_LE(std::abs(a[i] - b[i]), 2) << "box " << i / 4 << ": " << before << "\n" << after;
}

// Worst PSNR over the 40 x 40 blocks of two shots of the same size: a
// picture shifted, missing, boxed in white or seamed shows in its blocks.
double worstBlockPsnr(const QImage& a, const QImage& b)
{
    double worst = 99;
    for (int y = 0; y + 40 <= a.height(); y += 40) {
        for (int x = 0; x + 40 <= a.width(); x += 40)
            worst = std::min(worst, test::psnr(a.copy(x, y, 40, 40), b.copy(x, y, 40, 40)));
    }
    return worst;
}

TEST(EmbedBrowser, ALockedSiteLooksAndWorksAsBefore)
{
    Site s;
    struct View {
        std::string page;
        int width, height;
        std::size_t pictures;
    };
    const View views[] = {{"index.htm", 400, 1100, 6},
                          {"index.htm", 1000, 1300, 6},
                          {"gallery/index.htm", 400, 500, 2},
                          {"gallery/index.htm", 1000, 700, 2}};
    constexpr std::size_t viewCount = std::size(views);
    HttpServer server(s.site, s.root / "http.log");
    ASSERT_NE(server.port(), 0) << readBytes(s.root / "http.log");
    std::map<std::pair<std::size_t, Browser>, QImage> before;
    std::string boxesBefore[viewCount];
    for (std::size_t v = 0; v < viewCount; ++v) {
        const auto url = test::fileUrl(s.site / views[v].page);
        for (const Browser browser : test::everyBrowser)
            before[{v, browser}] = shotOf(s.root.path(), server, url, views[v].width, views[v].height, browser);
        boxesBefore[v] = measured(s.root.path(), url, views[v].width, views[v].height);
        ASSERT_EQ(boxesOf(boxesBefore[v]).size(), views[v].pictures) << views[v].page << ": " << boxesBefore[v];
    }

    // The candidates each browser shows at device scale 1, 1.5 and 2:
    // Chromium's by the images' currentSrc (it may fetch another candidate
    // ahead, before it knows the frame's size); Firefox's, whose document
    // cannot be read here, by what it asks the server for.
    const std::set<std::string> candidates{"s1.jpg", "s2.jpg", "w1.jpg", "w2.jpg"};
    const double scales[] = {1.0, 1.5, 2.0};
    std::map<std::pair<double, Browser>, std::set<std::string>> chosen;
    for (const double scale : scales) {
        for (const Browser browser : test::everyBrowser) {
            auto& choice = chosen[{scale, browser}];
            if (browser == Browser::Chromium) {
                const std::string shown =
                    measured(s.root.path(), test::fileUrl(s.site / "index.htm"), 400, 1100, scale);
                std::istringstream names(shown.substr(shown.rfind('|') + 1));
                for (std::string name; names >> name;) {
                    if (candidates.count(name))
                        choice.insert(name);
                }
            } else {
                server.requests();
                shotOf(s.root.path(), server, server.url("index.htm"), 400, 1100, browser, scale);
                for (const auto& path : server.requests()) {
                    if (candidates.count(path))
                        choice.insert(path);
                }
            }
            std::cout << "device scale " << scale << " in " << test::browserName(browser) << " chooses";
            for (const auto& name : choice)
                std::cout << " " << name;
            std::cout << "\n";
            // One candidate of each srcset.
            EXPECT_EQ(choice.count("s1.jpg") + choice.count("s2.jpg"), 1u)
                << scale << " " << test::browserName(browser);
            EXPECT_EQ(choice.count("w1.jpg") + choice.count("w2.jpg"), 1u)
                << scale << " " << test::browserName(browser);
        }
    }

    ASSERT_EQ(s.run("options --page responsive --mosaic normal --quality 100").status, 0);
    auto result = s.run("lock " + shellQuote(s.site.string()) + " -r --all");
    ASSERT_EQ(result.status, 0) << result.errors;
    result = s.run("embed " + shellQuote(s.site.string()) + " -r");
    ASSERT_EQ(result.status, 0) << result.output << result.errors;
    ASSERT_FALSE(fs::exists(s.site / "hero.jpg"));

    server.requests();
    const std::set<std::string> originals{"hero.jpg", "s1.jpg",    "s2.jpg",  "w1.jpg",   "w2.jpg",        "pw.webp",
                                          "pj.jpg",   "thumb.jpg", "big.jpg", "logo.png", "gallery/g1.jpg"};

    // In each view (read by Chromium from disk) every picture's box is where
    // it was, and a click on the thumbnail follows its link (now to the
    // protected page of the big picture). The shots below: phone width over
    // HTTP, desktop width from disk.
    const auto urlOf = [&](const View& view) {
        return view.width < 500 ? server.url(view.page) : test::fileUrl(s.site / view.page);
    };
    for (std::size_t v = 0; v < viewCount; ++v) {
        SCOPED_TRACE(views[v].page + " at " + std::to_string(views[v].width) + " px");
        const std::string boxesAfter =
            measured(s.root.path(), test::fileUrl(s.site / views[v].page), views[v].width, views[v].height);
        expectSameBoxes(boxesBefore[v], boxesAfter);
        if (views[v].page == "index.htm") {
            EXPECT_NE(boxesBefore[v].find("|followed big.jpg"), std::string::npos) << boxesBefore[v];
            EXPECT_NE(boxesAfter.find("|followed big.jpg.htm"), std::string::npos) << boxesAfter;
        }
    }

    // Each view against before, in both browsers: the whole shot, its worst
    // block, and each picture's box (the page's layout does not hang on the
    // browser's fonts, so the boxes Chromium measured are Firefox's too).
    // Measured: boxes 40-54 dB, worst blocks 38-47 dB.
    for (std::size_t v = 0; v < viewCount; ++v) {
        const View& view = views[v];
        for (const Browser browser : test::everyBrowser) {
            const std::string name =
                view.page + " at " + std::to_string(view.width) + " px in " + test::browserName(browser);
            SCOPED_TRACE(name);
            const QImage after = shotOf(s.root.path(), server, urlOf(view), view.width, view.height, browser);
            const QImage& was = before[{v, browser}];
            if (const char* keep = std::getenv("TAVREL_TEST_SHOTS")) {
                const std::string stem = std::string(keep) + "/" + std::to_string(v) + test::browserName(browser);
                was.save(QString::fromStdString(stem + "-before.png"));
                after.save(QString::fromStdString(stem + "-after.png"));
                fs::copy(s.site, std::string(keep) + "/site",
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            }
            const double whole = test::psnr(was, after);
            const double worst = worstBlockPsnr(was, after);
            // The site's pictures are photos (soft shapes, fine grain): any
            // sound scaling of them shows the same, while a picture shifted
            // by a pixel, missing, boxed in white or seamed falls below 27
            // dB in its box and its blocks.
            EXPECT_GE(whole, 30.0);
            EXPECT_GE(worst, 30.0);
            std::string figures;
            for (const QRect& box : boxesOf(boxesBefore[v])) {
                const double boxPsnr = test::psnr(was.copy(box), after.copy(box));
                figures += " " + std::to_string(boxPsnr).substr(0, 4);
                EXPECT_GE(boxPsnr, 30.0) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
            }
            std::cout << name << ": whole " << whole << " dB, worst block " << worst << " dB, boxes" << figures
                      << " dB\n";
        }
    }
    for (const auto& path : server.requests())
        EXPECT_EQ(originals.count(path), 0u) << path << " was asked for";

    // The choice of each srcset at device scale 1, 1.5 and 2 is the one
    // made before locking, and only its tiles are fetched.
    const auto tilesOf = [&](const std::string& name) {
        std::set<std::string> tiles;
        const auto keys = readPageScriptKeys(readBytes(s.site / (name + ".JS")));
        for (const auto& tile : tileFilesOf(std::get<PageScriptKeys>(keys)))
            tiles.insert("Tavrelfiles/" + tile);
        return tiles;
    };
    for (const double scale : scales) {
        for (const Browser browser : test::everyBrowser) {
            SCOPED_TRACE("device scale " + std::to_string(scale) + " in " + test::browserName(browser));
            server.requests();
            shotOf(s.root.path(), server, server.url("index.htm"), 400, 1100, browser, scale);
            const auto asked = server.requests();
            const std::set<std::string> fetched(asked.begin(), asked.end());
            for (const auto& candidate : candidates) {
                const bool wasChosen = chosen[{scale, browser}].count(candidate) != 0;
                for (const auto& tile : tilesOf(candidate))
                    EXPECT_EQ(fetched.count(tile), wasChosen ? 1u : 0u)
                        << tile << " of " << candidate
                        << (wasChosen ? ", the chosen candidate, was not fetched"
                                      : ", a candidate not chosen, was fetched");
            }
            for (const auto& path : asked)
                EXPECT_EQ(originals.count(path), 0u) << path << " was asked for";
        }
    }

    // The protected page fits a small frame whole and shows at its natural
    // size in a large one, on the frame's own background.
    const QRgb page = qRgb(0xf0, 0xc0, 0xa0);
    // Not a page of the site: the protected page in a small and a large
    // frame, its load held as the shots above.
    writeBytes(s.site / "frames.htm",
               "<html><body style=\"margin:0;background:#f0c0a0\"><iframe src=\"hero.jpg.htm\" "
               "style=\"position:absolute;left:0;top:0;width:300px;height:150px;border:0\"></iframe><iframe "
               "src=\"hero.jpg.htm\" style=\"position:absolute;left:0;top:200px;width:1100px;height:760px;"
               "border:0\"></iframe><img src=\""
                   + server.url("hold") + "\" alt=\"\" style=\"display:none\"></body></html>\n");
    for (const Browser browser : test::everyBrowser) {
        SCOPED_TRACE(test::browserName(browser));
        const QImage shot = test::browserScreenshot(s.site / "frames.htm", 1150, 1000, browser);
        const QImage small = s.hero.scaled(214, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Against Qt's own scaling: a picture not fitted (cut off, or not
        // scaled) falls far below.
        EXPECT_GE(test::psnr(small, shot.copy(0, 0, 214, 150)), 21.0);
        EXPECT_EQ(shot.pixel(250, 75), page);
        EXPECT_EQ(shot.pixel(290, 140), page);
        EXPECT_GE(test::psnr(s.hero, shot.copy(0, 200, 1000, 700)), 30.0);
        EXPECT_EQ(shot.pixel(1050, 500), page);
        EXPECT_EQ(shot.pixel(500, 920), page);
    }
}

}  // namespace
}  // namespace tavrel
