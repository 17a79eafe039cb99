/*
 * Answers questions about a package's objects: a map's facts, its texture list, and decoded
 * pictures. The reader's constructor reads the name, import and export tables once and works out
 * what remains of the read limit. Every public question builds a fresh Question holding that
 * remaining budget, so one question's reading never shrinks another's. A Question reads objects
 * through a bounded cursor and follows object references. It stops on damage with a PackageStop,
 * which each public method catches and turns into a fault and problem text instead of a result.
 */
#include "formats/package_contents.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "formats/internal/object_properties.h"
#include "formats/internal/package_tables.h"
#include "formats/internal/texture_object.h"
#include "formats/texture_pixels.h"
#include "platform/text/text_case.h"

namespace varnhold::formats {

namespace {

// The versions whose objects are read: the first engine's and the later games'.
bool VersionShown(uint16_t version) {
    // Only these two ranges of versions have a property and texture layout that is read. Any other
    // version is reported as not shown rather than guessed at.
    return (version >= 61 && version <= 69) || (version >= 118 && version <= 128);
}

// Steps followed from a Screenshot property through materials to a texture, and the depth of
// outers a class's name is given with.
constexpr int kMaterialSteps = 16;
constexpr int kOuterDepth = 8;
// Objects are read through a small buffer: their properties are a few hundred bytes.
constexpr size_t kObjectChunk = 1024;

// The properties come first, and the cursor is left just after them. A texture's or palette's own
// data can then be read on from that point.
struct ObjectReading {
    std::vector<TaggedProperty> properties;
    PackageCursor cursor;  // after the properties
};

PictureReading PictureFailure(PictureFault fault, std::string problem) {
    PictureReading reading;
    reading.fault = fault;
    reading.problem = std::move(problem);
    return reading;
}

// One question to a package: its objects read through the tables, within one byte budget.
class Question {
public:
    // The budget starts at what the tables left over. Every object read in this question draws on
    // it, however many objects are read.
    Question(const PackageBytes& bytes, const PackageTables& tables, uint64_t budget)
        : bytes_(bytes), tables_(tables), budget_{budget, "objects", kContentsReadLimit} {}

    uint16_t version() const { return tables_.header.version; }

    std::string_view Name(int32_t index) const { return tables_.names[static_cast<size_t>(index)]; }

    // The object a reference names; references were checked when the tables were read.
    std::string_view ObjectName(int32_t reference) const {
        // A negative reference names an import and a positive one names an export: -1 is import 0
        // and 1 is export 0. Callers keep 0 away from here.
        if (reference < 0)
            return Name(tables_.imports[static_cast<size_t>(-reference - 1)].objectName);
        return Name(tables_.exports[static_cast<size_t>(reference - 1)].objectName);
    }

    std::string_view ClassName(const PackageExport& object) const {
        // A class reference of 0 is reported under the name "Class".
        return object.classRef == 0 ? std::string_view("Class") : ObjectName(object.classRef);
    }

    bool IsA(size_t index, std::string_view className) const {
        return EqualsAsciiNoCase(ClassName(tables_.exports[index]), className);
    }

    // "Package.Class": the object's name after its outers' names.
    std::string ObjectPath(int32_t reference) const {
        std::string path(ObjectName(reference));
        int32_t outer = Outer(reference);
        // The path is built outward from the object: an object Foo whose outer is the package Bar
        // becomes "Bar.Foo". The depth cap ends the walk even if the outers loop.
        for (int depth = 0; outer != 0 && depth < kOuterDepth; ++depth) {
            path = std::string(ObjectName(outer)) + "." + path;
            outer = Outer(outer);
        }
        return path;
    }

    ObjectReading Read(size_t index) {
        const PackageExport& object = tables_.exports[index];
        const std::string part = "object " + std::string(Name(object.objectName));
        // This is written as size > fileSize - offset rather than offset + size > fileSize, so a
        // huge size cannot wrap the sum past the check.
        if (object.offset > tables_.fileSize || object.size > tables_.fileSize - object.offset)
            StopCutShort(part, tables_.fileSize, object.offset + object.size);
        // The cursor is confined to the object's own bytes and reads them through the 1024-byte
        // chunk, counting against the question's budget.
        PackageCursor cursor(bytes_, object.offset, object.offset + object.size, part, budget_,
                             kObjectChunk);
        std::vector<TaggedProperty> properties =
            ReadObjectProperties(cursor, tables_.names, object.flags);
        return {std::move(properties), std::move(cursor)};
    }

    // The first export of that class.
    std::optional<size_t> FindExport(std::string_view className) const {
        for (size_t i = 0; i < tables_.exports.size(); ++i) {
            if (IsA(i, className))
                return i;
        }
        return std::nullopt;
    }

    // The texture is read into the caller's TextureObject so that Picture can use its mipmap place
    // and palette. Contents and Map only keep the facts.
    TextureFacts Facts(size_t index, TextureObject& texture) {
        ObjectReading object = Read(index);
        texture = ReadTextureObject(object.cursor, object.properties, version());
        TextureFacts facts;
        facts.name = std::string(Name(tables_.exports[index].objectName));
        facts.width = texture.width;
        facts.height = texture.height;
        facts.format = TextureFormatName(texture.format);
        facts.shown = TextureFormatShown(texture.format);
        facts.exportIndex = static_cast<int32_t>(index);
        return facts;
    }

    // Follows a material to the first texture it shows: a sequence's first item, a shader's
    // diffuse, a combiner's first material, a modifier's material.
    std::optional<size_t> FollowMaterial(int32_t reference) {
        std::unordered_set<int32_t> seen;
        for (int step = 0; step < kMaterialSteps; ++step) {
            // A reference of 0 or below ends the search, as does one already visited. The seen set
            // catches cycles, and kMaterialSteps bounds the length of any chain.
            if (reference <= 0 || !seen.insert(reference).second)
                return std::nullopt;  // none, another package's, or a cycle
            const auto index = static_cast<size_t>(reference - 1);
            if (IsA(index, "Texture"))
                return index;
            const std::vector<TaggedProperty> properties = Read(index).properties;
            // The properties are tried in a fixed order: SequenceItems' first element, then
            // Diffuse, Material1 and Material. For example, a Shader at export 5 whose Diffuse is
            // 9 leads on the next step to export index 8 if that is a Texture.
            std::optional<int32_t> next =
                FirstArrayReference(FindProperty(properties, "SequenceItems"));
            for (const char* name : {"Diffuse", "Material1", "Material"}) {
                if (!next)
                    next = ReferenceValue(FindProperty(properties, name));
            }
            if (!next)
                return std::nullopt;
            // The reference is checked before it is followed, so the next step's IsA and Read
            // index inside the export table.
            CheckReference(*next);
            reference = *next;
        }
        return std::nullopt;
    }

    void CheckReference(int32_t reference) const {
        // The reference is widened to 64 bits so that negating the most negative int32 cannot
        // overflow. With 2 imports, reference -3 maps to import 2 and is refused.
        const int64_t ref = reference;
        if ((ref < 0 && static_cast<uint64_t>(-ref - 1) >= tables_.imports.size()) ||
            (ref > 0 && static_cast<uint64_t>(ref - 1) >= tables_.exports.size())) {
            StopDamaged("object reference " + std::to_string(reference) + " out of range");
        }
    }

    // The map's facts and the export its screenshot leads to.
    std::optional<MapFacts> Map(std::optional<size_t>& screenshot) {
        const std::optional<size_t> infoIndex = FindExport("LevelInfo");
        const std::optional<size_t> summaryIndex = FindExport("LevelSummary");
        if (!infoIndex && !summaryIndex)
            return std::nullopt;
        std::vector<TaggedProperty> info, summary;
        if (infoIndex)
            info = Read(*infoIndex).properties;
        if (summaryIndex)
            summary = Read(*summaryIndex).properties;

        MapFacts facts;
        // LevelInfo's value wins wherever it has one, and LevelSummary fills in the rest. An
        // object that is absent leaves its property list empty.
        const auto either = [&](auto fact) {
            auto value = fact(info);
            return value ? value : fact(summary);
        };
        const auto text = [&](const char* name) {
            return either([&](const std::vector<TaggedProperty>& properties) {
                return StringValue(FindProperty(properties, name), version());
            });
        };
        facts.title = text("Title");
        facts.author = text("Author");
        facts.enterText = text("LevelEnterText");
        facts.players = either(
            [&](const std::vector<TaggedProperty>& properties) { return Players(properties); });
        facts.gameType = either(
            [&](const std::vector<TaggedProperty>& properties) { return GameType(properties); });
        const std::optional<int32_t> shot =
            either([&](const std::vector<TaggedProperty>& properties) {
                return ReferenceValue(FindProperty(properties, "Screenshot"));
            });
        if (shot) {
            // The Screenshot reference is checked here because FollowMaterial indexes the exports
            // with it.
            CheckReference(*shot);
            screenshot = FollowMaterial(*shot);
            if (screenshot) {
                TextureObject texture;
                // Facts reads the texture object to give the screenshot's size and format. The
                // TextureObject itself is then discarded.
                facts.screenshot = Facts(*screenshot, texture);
            }
        }
        return facts;
    }

    // The largest mipmap of the texture at `index`, decoded.
    PictureReading Picture(size_t index) {
        TextureObject texture;
        const TextureFacts facts = Facts(index, texture);
        // These checks run in order before any pixel data is read. A format that is not shown and
        // an oversized picture are each a NotShown result. A missing mipmap or a mipmap too short
        // for its size is damage that stops the question.
        if (!facts.shown) {
            return PictureFailure(PictureFault::NotShown,
                                  "this texture's format (" + facts.format + ") is not shown");
        }
        if (!texture.hasMip)
            StopDamaged("texture " + facts.name + " has no mipmap");
        if (texture.width > kPictureSideLimit || texture.height > kPictureSideLimit) {
            return PictureFailure(PictureFault::NotShown,
                                  "too large to show: " + std::to_string(texture.width) + "x" +
                                      std::to_string(texture.height));
        }
        const std::optional<uint64_t> needed =
            MipmapBytes(texture.format, texture.width, texture.height);
        if (!needed)
            StopDamaged("texture " + facts.name + " of no size");
        // needed is what the format's width and height take. The stored mipmap may hold more than
        // that, but never less.
        if (*needed > texture.mipDataSize)
            StopDamaged("the mipmap of " + facts.name + " is larger than its data");

        std::vector<PaletteColor> palette;
        if (texture.format == static_cast<uint8_t>(TextureFormat::P8)) {
            if (!texture.palette || *texture.palette == 0)
                StopDamaged("texture " + facts.name + " has no palette");
            CheckReference(*texture.palette);
            // The palette reference is checked first, so an import falls to NotShown here and an
            // export index is valid for IsA.
            if (*texture.palette < 0) {
                return PictureFailure(PictureFault::NotShown, "its palette is in another package");
            }
            const auto paletteIndex = static_cast<size_t>(*texture.palette - 1);
            if (!IsA(paletteIndex, "Palette"))
                StopDamaged("the palette of " + facts.name + " is not a palette");
            ObjectReading object = Read(paletteIndex);
            palette = ReadPaletteColors(object.cursor);
        }

        // The texture object is read again for a fresh cursor, and that cursor then seeks to the
        // largest mipmap's bytes.
        ObjectReading object = Read(index);
        object.cursor.Seek(texture.mipDataAt);
        const std::string data = object.cursor.Bytes(static_cast<size_t>(*needed));
        std::string problem;
        std::optional<formats::Picture> picture = DecodeTexturePixels(
            texture.format, texture.width, texture.height, data,
            palette.empty() && texture.format != 0 ? nullptr : &palette, texture.masked, problem);
        if (!picture) {
            // A decoder problem that begins with "damaged: " counts as package damage and stops
            // the question. Any other decode failure is only NotShown.
            if (problem.rfind("damaged: ", 0) == 0)
                throw PackageStop{PackageFault::Damaged, problem};
            return PictureFailure(PictureFault::NotShown, problem);
        }
        PictureReading reading;
        reading.picture = std::move(picture);
        return reading;
    }

private:
    int32_t Outer(int32_t reference) const {
        if (reference < 0)
            return tables_.imports[static_cast<size_t>(-reference - 1)].outer;
        return tables_.exports[static_cast<size_t>(reference - 1)].outer;
    }

    std::optional<std::string> Players(const std::vector<TaggedProperty>& properties) const {
        if (auto players = StringValue(FindProperty(properties, "IdealPlayerCount"), version()))
            return players;
        const std::optional<int32_t> low =
            IntValue(FindProperty(properties, "IdealPlayerCountMin"));
        const std::optional<int32_t> high =
            IntValue(FindProperty(properties, "IdealPlayerCountMax"));
        if (!low && !high)
            return std::nullopt;
        // A missing end of the range is written as 0, so a lone IdealPlayerCountMin of 2 gives
        // "2-0".
        return std::to_string(low.value_or(0)) + "-" + std::to_string(high.value_or(0));
    }

    std::optional<std::string> GameType(const std::vector<TaggedProperty>& properties) const {
        const TaggedProperty* property = FindProperty(properties, "DefaultGameType");
        if (auto name = StringValue(property, version()))
            return name;
        // When DefaultGameType is not a string, it is taken as an object reference and given as
        // that object's dotted path.
        const std::optional<int32_t> reference = ReferenceValue(property);
        if (!reference || *reference == 0)
            return std::nullopt;
        CheckReference(*reference);
        return ObjectPath(*reference);
    }

    const PackageBytes& bytes_;
    const PackageTables& tables_;
    ReadBudget budget_;
};

}  // namespace

struct PackageContentsReader::Tables {
    PackageTables tables;
    uint64_t budget = 0;  // what a question may read, the tables read
};

PackageContentsReader::PackageContentsReader(const PackageBytes& bytes) : bytes_(bytes) {
    try {
        ReadBudget budget{kPackageTableLimit, "tables", kPackageTableLimit};
        tables_ = std::make_unique<Tables>();
        tables_->tables = ReadPackageTables(bytes, true, budget);
        // The bytes the tables used are kPackageTableLimit minus what remains. Each question may
        // read the overall limit minus that amount, so the tables count toward kContentsReadLimit.
        tables_->budget = kContentsReadLimit - (kPackageTableLimit - budget.left);
    } catch (const PackageStop& stop) {
        // Dropping the tables marks the reader as failed. Every later question returns this fault
        // and problem.
        tables_.reset();
        fault_ = stop.fault;
        problem_ = stop.problem;
    }
}

PackageContentsReader::~PackageContentsReader() = default;

PackageFault PackageContentsReader::fault() const {
    return fault_;
}

const std::string& PackageContentsReader::problem() const {
    return problem_;
}

const PackageHeader* PackageContentsReader::header() const {
    return tables_ ? &tables_->tables.header : nullptr;
}

ContentsReading PackageContentsReader::Contents(size_t textureLimit) const {
    if (!tables_)
        return {std::nullopt, fault_, problem_};
    PackageContents contents;
    // A version whose layout is not read still succeeds, but it gives shown = false with no map
    // and no textures.
    if (!VersionShown(tables_->tables.header.version)) {
        contents.shown = false;
        return {std::move(contents), PackageFault::None, ""};
    }
    try {
        Question question(bytes_, tables_->tables, tables_->budget);
        std::optional<size_t> screenshot;
        contents.map = question.Map(screenshot);
        for (size_t i = 0; i < tables_->tables.exports.size(); ++i) {
            if (!question.IsA(i, "Texture"))
                continue;
            // The post-increment counts every texture but reads facts only for the first
            // textureLimit. With a limit of 2, the third texture sees a count of 2 and is only
            // counted.
            if (contents.textureCount++ < textureLimit) {
                TextureObject texture;
                contents.textures.push_back(question.Facts(i, texture));
            }
        }
        return {std::move(contents), PackageFault::None, ""};
    } catch (const PackageStop& stop) {
        return {std::nullopt, stop.fault, stop.problem};
    }
}

ContentsReading PackageContentsReader::Summary(size_t textureLimit) const {
    // The first pass reads no texture objects. A second pass, with the limit, runs only for a
    // shown package that is not a map but does export textures.
    ContentsReading reading = Contents(0);
    const PackageContents* contents = reading.contents ? &*reading.contents : nullptr;
    if (contents != nullptr && contents->shown && !contents->map && contents->textureCount > 0)
        reading = Contents(textureLimit);
    return reading;
}

PictureReading PackageContentsReader::Screenshot() const {
    if (!tables_) {
        PictureReading reading = PictureFailure(PictureFault::Package, problem_);
        reading.packageFault = fault_;
        return reading;
    }
    // Texture(-1) checks the version before the index, so this returns Texture's NotShown message
    // naming the version.
    if (!VersionShown(tables_->tables.header.version))
        return Texture(-1);
    try {
        Question question(bytes_, tables_->tables, tables_->budget);
        std::optional<size_t> screenshot;
        question.Map(screenshot);
        if (!screenshot)
            return PictureFailure(PictureFault::NoPicture, "has no screenshot");
        return question.Picture(*screenshot);
    } catch (const PackageStop& stop) {
        PictureReading reading = PictureFailure(PictureFault::Package, stop.problem);
        reading.packageFault = stop.fault;
        return reading;
    }
}

PictureReading PackageContentsReader::Texture(int32_t exportIndex) const {
    if (!tables_) {
        PictureReading reading = PictureFailure(PictureFault::Package, problem_);
        reading.packageFault = fault_;
        return reading;
    }
    const uint16_t version = tables_->tables.header.version;
    if (!VersionShown(version)) {
        return PictureFailure(
            PictureFault::NotShown,
            "the objects of package version " + std::to_string(version) + " are not shown");
    }
    try {
        Question question(bytes_, tables_->tables, tables_->budget);
        // The index is checked against the table and the class before Picture uses it, so a stale
        // or foreign index gives NoPicture rather than damage.
        if (exportIndex < 0 || static_cast<size_t>(exportIndex) >= tables_->tables.exports.size() ||
            !question.IsA(static_cast<size_t>(exportIndex), "Texture")) {
            return PictureFailure(PictureFault::NoPicture, "has no such texture");
        }
        return question.Picture(static_cast<size_t>(exportIndex));
    } catch (const PackageStop& stop) {
        PictureReading reading = PictureFailure(PictureFault::Package, stop.problem);
        reading.packageFault = stop.fault;
        return reading;
    }
}

}  // namespace varnhold::formats
