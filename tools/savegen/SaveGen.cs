// Writes the save-file fixtures with the platform's own binary serializer, prints any save file as
// JSON in the form of `tollbrook save dump`, and times the serializer for the save benchmark.
//   mono SaveGen.exe gen OUTDIR       writes the fixtures
//   mono SaveGen.exe dump FILE        prints the file as JSON
//   mono SaveGen.exe bench [ROUNDS]   times write and read of the large record in memory
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;
using Assets.Scripts.Game;
using Tollbrook.SaveGen.Shapes;

namespace Tollbrook.SaveGen
{
    // Names the shape classes as the real SaveData when writing.
    sealed class ShapeBinder : SerializationBinder
    {
        public override void BindToName(Type serializedType, out string assemblyName, out string typeName)
        {
            assemblyName = null;
            typeName = null;
            if (serializedType == typeof(SaveDataV1) || serializedType == typeof(SaveDataFuture))
            {
                assemblyName = typeof(SaveData).Assembly.FullName;
                typeName = typeof(SaveData).FullName;
            }
        }

        public override Type BindToType(string assemblyName, string typeName)
        {
            return null;
        }
    }

    static class Program
    {
        static List<T> L<T>(params T[] items) { return new List<T>(items); }

        // Every list built from an array of exactly its size, every string distinct, no empty list:
        // the graph whose bytes our writer must reproduce exactly.
        static SaveData Exact()
        {
            var d = new SaveData();
            d.m_levelIndex = 7;
            d.m_numCompletedLevels = 3;
            d.m_levelCount = 12;
            d.m_gameplayStartCount = 40;
            d.m_settings = new Settings { sfxOn = false, musicOn = true, vibration = false, graphicsQuality = 2 };
            d.m_hasSeenPrivacyPolicy = true;
            d.m_hasConsentAnalytics = false;
            d.m_hasConsentAdvertising = true;
            d.m_lootTypeCounts = L(120, 45, 2147483647, -3);
            d.m_lootTypeStack = L(0, 0, 1, 3, 0);
            d.m_constructions = L(
                new ConstructionSaveData { id = "bridge-01", progressCounts = L(10, 20), upgradeLevel = 1 },
                new ConstructionSaveData { id = "gate-\u00e9\u65e5-02", progressCounts = L(5), upgradeLevel = 0 });
            d.m_lootMiners = L(
                new LootMinerSaveData { id = "miner-a", upgradeLevel = 2, farmCount = 17 },
                new LootMinerSaveData { id = "miner-b", upgradeLevel = 0, farmCount = 0 });
            d.m_buildings = L(new BuildingSaveData { id = "smithy", upgradeLevel = 4 });
            d.m_timeLastSave = 0x4000000000000000L | 638400000000000000L;
            d.m_totalPlayTime = 12345.625f;
            d.m_hasSeenReviewPrompt = true;
            d.m_buffs = L(new BuffData { value = 1.5f, timeLeft = 30f }, null, null,
                          new BuffData { value = float.NaN, timeLeft = float.PositiveInfinity });
            d.m_unlockSkinIndices = L(0, 5, 2);
            d.m_equippedSkins = L(0, 5);
            d.m_rvWatchCounts = L(0, 1, 2, 0, 0, 3);
            d.m_playerLevel = 6;
            d.m_statLevels = L(1, 2, 3, 4, 0);
            d.m_pets = L(new PetSaveData { id = "cat", state = PetSaveState.Equipped },
                         new PetSaveData { id = "dog", state = PetSaveState.Unlocked },
                         new PetSaveData { id = "owl", state = PetSaveState.Locked });
            d.m_playerExp = 250;
            d.m_lootTypesVisible = L(0, 1, 2);
            d.m_skinPopupsSeen = L("Royal Knight", "Pirate");
            return d;
        }

        // A graph as a running game leaves it: lists grown by Add (spare capacity, nulls past the
        // size), empty lists sharing the platform's one empty array, repeated strings shared, null
        // runs long enough for both null-run records.
        static SaveData Grown()
        {
            var d = new SaveData();
            d.m_levelIndex = 2;
            d.m_levelCount = 2;
            d.m_lootTypeCounts = new List<int>();
            foreach (var v in new[] { 3, 4, 10, 0 }) d.m_lootTypeCounts.Add(v);
            d.m_lootTypeStack = new List<int>();
            d.m_constructions = new List<ConstructionSaveData>();
            string shared = "shared-id";
            for (int i = 0; i < 5; i++)
            {
                var c = new ConstructionSaveData { id = i == 3 ? shared : "site-" + i, progressCounts = new List<int>(), upgradeLevel = i };
                for (int k = 0; k < i; k++) c.progressCounts.Add(k * 7);
                d.m_constructions.Add(c);
            }
            d.m_lootMiners = new List<LootMinerSaveData>();
            d.m_lootMiners.Add(new LootMinerSaveData { id = shared, upgradeLevel = 1, farmCount = 99 });
            d.m_buildings = new List<BuildingSaveData>();
            d.m_timeLastSave = 0x4000000000000000L | 637000000000000000L;
            d.m_totalPlayTime = 0.1f;
            d.m_buffs = new List<BuffData> { null, null, null, new BuffData { value = 2f, timeLeft = 0.5f } };
            d.m_unlockSkinIndices = new List<int> { 0, 3 };
            d.m_equippedSkins = new List<int> { 0, 3 };
            d.m_rvWatchCounts = new List<int>();
            d.m_statLevels = new List<int> { 0, 0, 1, 0, 0 };
            d.m_pets = new List<PetSaveData>(1000);
            d.m_pets.Add(new PetSaveData { id = "cat", state = PetSaveState.Unlocked });
            d.m_pets.Add(null);
            for (int i = 0; i < 300; i++) d.m_pets.Add(null);
            d.m_pets.Add(new PetSaveData { id = "dog", state = PetSaveState.Equipped });
            d.m_lootTypesVisible = new List<int>();
            d.m_skinPopupsSeen = new List<string>(8);
            d.m_skinPopupsSeen.Add("Pirate");
            d.m_skinPopupsSeen.Add(null);
            d.m_skinPopupsSeen.Add("Pirate");
            return d;
        }

        static SaveDataV1 OldV1()
        {
            var d = new SaveDataV1();
            d.m_levelIndex = 1;
            d.m_levelCount = 1;
            d.m_lootTypeCounts = new List<int> { 5, 6 };
            d.m_lootTypeStack = new List<int> { 1 };
            d.m_constructions = new List<ConstructionSaveData>();
            d.m_lootMiners = new List<LootMinerSaveData>();
            d.m_buildings = new List<BuildingSaveData>();
            d.m_timeLastSave = 0x4000000000000000L | 636000000000000000L;
            d.m_statLevels = new List<int> { 99, -4, 2 };
            return d;
        }

        static SaveDataFuture Future()
        {
            var d = new SaveDataFuture();
            d.m_levelIndex = 9;
            d.m_futureName = "from a later release";
            d.m_levelCount = 20;
            d.m_futureDoubles = new List<double> { 1.25, -2.5 };
            d.m_lootTypeCounts = new List<int> { 1, 2, 3, 4 };
            d.m_futureDouble = 3.75;
            d.m_futurePets = new List<PetSaveData> { new PetSaveData { id = "ghost", state = PetSaveState.Equipped } };
            d.m_timeLastSave = 0x4000000000000000L | 639000000000000000L;
            d.m_totalPlayTime = 77f;
            d.m_statLevels = new List<int> { 1, 1, 1, 1, 1 };
            d.m_futureBuff = new BuffData { value = 9f, timeLeft = 8f };
            d.m_futureByte = 200;
            d.m_futureShort = -300;
            d.m_futureChar = '\u00e9';
            d.m_futureDate = new DateTime(2020, 5, 17, 10, 0, 0, DateTimeKind.Utc);
            d.m_futureDecimal = 12.5m;
            d.m_futureArray = new[] { 4, 5, 6 };
            d.m_futureStrings = new[] { "x", null, "y" };
            return d;
        }

        // The benchmark's record: 1,000 constructions, 1,000 loot miners, 200 pets.
        static SaveData Large()
        {
            var d = Exact();
            d.m_constructions = new List<ConstructionSaveData>();
            d.m_lootMiners = new List<LootMinerSaveData>();
            d.m_pets = new List<PetSaveData>();
            for (int i = 0; i < 1000; i++)
                d.m_constructions.Add(new ConstructionSaveData { id = "construction-" + i, progressCounts = new List<int> { i, i + 1, i + 2 }, upgradeLevel = i % 5 });
            for (int i = 0; i < 1000; i++)
                d.m_lootMiners.Add(new LootMinerSaveData { id = "miner-" + i, upgradeLevel = i % 7, farmCount = i * 3 });
            for (int i = 0; i < 200; i++)
                d.m_pets.Add(new PetSaveData { id = "pet-" + i, state = (PetSaveState)(i % 3) });
            return d;
        }

        static void Write(object graph, string path, bool useBinder)
        {
            var f = new BinaryFormatter();
            if (useBinder) f.Binder = new ShapeBinder();
            using (var s = File.Create(path)) f.Serialize(s, graph);
        }

        static int Main(string[] args)
        {
            if (args.Length >= 2 && args[0] == "gen")
            {
                Directory.CreateDirectory(args[1]);
                Write(Exact(), Path.Combine(args[1], "exact.dat"), false);
                Write(Grown(), Path.Combine(args[1], "grown.dat"), false);
                Write(OldV1(), Path.Combine(args[1], "old_v1.dat"), true);
                Write(Future(), Path.Combine(args[1], "future.dat"), true);
                Write(new SaveData(), Path.Combine(args[1], "new_record.dat"), false);
                return 0;
            }
            if (args.Length >= 2 && args[0] == "dump")
            {
                object o;
                using (var s = File.OpenRead(args[1])) o = new BinaryFormatter().Deserialize(s);
                var sb = new StringBuilder();
                Json.Value(sb, o);
                Console.WriteLine(sb.ToString());
                return 0;
            }
            if (args.Length >= 1 && args[0] == "bench")
            {
                int rounds = args.Length >= 2 ? int.Parse(args[1]) : 200;
                Bench(rounds);
                return 0;
            }
            Console.Error.WriteLine("usage: SaveGen.exe gen OUTDIR | dump FILE | bench [ROUNDS]");
            return 2;
        }

        static void Bench(int rounds)
        {
            var graph = Large();
            var f = new BinaryFormatter();
            var ms = new MemoryStream();
            for (int i = 0; i < 20; i++) { ms.SetLength(0); f.Serialize(ms, graph); }
            byte[] bytes = ms.ToArray();
            for (int i = 0; i < 20; i++) { f.Deserialize(new MemoryStream(bytes)); }

            var sw = Stopwatch.StartNew();
            for (int i = 0; i < rounds; i++) { ms.SetLength(0); f.Serialize(ms, graph); }
            double writeMs = sw.Elapsed.TotalMilliseconds / rounds;
            sw.Restart();
            for (int i = 0; i < rounds; i++) { f.Deserialize(new MemoryStream(bytes)); }
            double readMs = sw.Elapsed.TotalMilliseconds / rounds;
            Console.WriteLine("{\"bytes\":" + bytes.Length + ",\"rounds\":" + rounds +
                ",\"write_ms\":" + writeMs.ToString("F3", CultureInfo.InvariantCulture) +
                ",\"read_ms\":" + readMs.ToString("F3", CultureInfo.InvariantCulture) + "}");
        }
    }

    // JSON in the form of `tollbrook save dump`: members in declaration order, lists as arrays of
    // their entries, null as null, enums as integers, NaN and infinities as strings.
    static class Json
    {
        public static void Value(StringBuilder sb, object o)
        {
            if (o == null) { sb.Append("null"); return; }
            if (o is bool) { sb.Append((bool)o ? "true" : "false"); return; }
            if (o is int || o is long) { sb.Append(Convert.ToString(o, CultureInfo.InvariantCulture)); return; }
            if (o is Enum) { sb.Append(Convert.ToInt32(o).ToString(CultureInfo.InvariantCulture)); return; }
            if (o is float) { Float(sb, (float)o); return; }
            if (o is string) { Str(sb, (string)o); return; }
            var list = o as System.Collections.IList;
            if (list != null)
            {
                sb.Append('[');
                for (int i = 0; i < list.Count; i++) { if (i > 0) sb.Append(','); Value(sb, list[i]); }
                sb.Append(']');
                return;
            }
            sb.Append('{');
            bool first = true;
            foreach (var field in o.GetType().GetFields())
            {
                if (!first) sb.Append(',');
                first = false;
                Str(sb, field.Name);
                sb.Append(':');
                Value(sb, field.GetValue(o));
            }
            sb.Append('}');
        }

        static void Float(StringBuilder sb, float f)
        {
            if (float.IsNaN(f)) sb.Append("\"NaN\"");
            else if (float.IsPositiveInfinity(f)) sb.Append("\"Infinity\"");
            else if (float.IsNegativeInfinity(f)) sb.Append("\"-Infinity\"");
            else sb.Append(f.ToString("R", CultureInfo.InvariantCulture));
        }

        static void Str(StringBuilder sb, string s)
        {
            sb.Append('"');
            foreach (char c in s)
            {
                if (c == '"' || c == '\\') { sb.Append('\\').Append(c); }
                else if (c < 0x20) sb.AppendFormat("\\u{0:x4}", (int)c);
                else sb.Append(c);
            }
            sb.Append('"');
        }
    }
}
